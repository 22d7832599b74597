// Run-time library: counted strings and registry queries.
#include <cstring>

#include "pc/machine.h"
#include "state.h"

using namespace nt::detail;

namespace {

// "\Registry\Machine\X" is HKEY_LOCAL_MACHINE\X in the machine's registry.
std::string RegistryKeyPath(const std::string& path) {
  // The prefix is matched on a lower-case copy, so case is ignored, but the rest is cut from the
  // original path and keeps its case. For example, "\REGISTRY\Machine\System\Foo" becomes
  // "HKEY_LOCAL_MACHINE\System\Foo".
  const std::string lower = Lower(path);
  if (lower.rfind("\\registry\\machine\\", 0) == 0) return "HKEY_LOCAL_MACHINE\\" + path.substr(18);
  if (lower.rfind("\\registry\\user\\", 0) == 0) return "HKEY_USERS\\" + path.substr(15);
  // Any other root gives an empty string, which the caller treats as a key that is not there.
  return "";
}

// Copies one char per UTF-16 unit up to the terminator. A null pointer gives an empty string, and
// any unit at or above 0x80 becomes '?'.
std::string NarrowZ(PCWSTR text) {
  std::string out;
  if (text)
    for (; *text; ++text) out += char(*text < 0x80 ? *text : '?');
  return out;
}

}  // namespace

extern "C" {

NTKERNELAPI VOID NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString,
                                            PCWSTR SourceString) {
  CheckIrql("RtlInitUnicodeString", DISPATCH_LEVEL);
  // Counts UTF-16 units, but the lengths are set in bytes: "ab" gives Length 4 and MaximumLength
  // 6, which counts the terminator. A null source gives 0 and 0.
  size_t n = 0;
  if (SourceString)
    while (SourceString[n]) ++n;
  // Buffer points at the caller's characters, not a copy, so they must outlive this string.
  DestinationString->Buffer = const_cast<PWSTR>(SourceString);
  DestinationString->Length = USHORT(n * 2);
  DestinationString->MaximumLength = USHORT(SourceString ? n * 2 + 2 : 0);
}

NTKERNELAPI VOID NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString,
                                            PCUNICODE_STRING SourceString) {
  CheckIrql("RtlCopyUnicodeString", DISPATCH_LEVEL);
  // With a null source or source buffer, the destination becomes empty and its buffer is not
  // touched.
  if (!SourceString || !SourceString->Buffer) {
    DestinationString->Length = 0;
    return;
  }
  USHORT n = SourceString->Length;
  // The copy is cut to the destination's capacity in bytes. A 10-byte source into MaximumLength 6
  // copies 6 bytes and sets Length 6.
  if (n > DestinationString->MaximumLength) n = DestinationString->MaximumLength;
  std::memmove(DestinationString->Buffer, SourceString->Buffer, n);
  DestinationString->Length = n;
  // A terminator is written only when one more unit fits; n / 2 turns the byte count into an index
  // of units. In the 6-byte example, 8 > 6, so no terminator is written.
  if (n + 2 <= DestinationString->MaximumLength) DestinationString->Buffer[n / 2] = 0;
}

NTKERNELAPI NTSTATUS NTAPI RtlAppendUnicodeStringToString(PUNICODE_STRING Destination,
                                                          PCUNICODE_STRING Source) {
  CheckIrql("RtlAppendUnicodeStringToString", DISPATCH_LEVEL);
  // An empty source succeeds even when the destination is full.
  if (!Source || Source->Length == 0) return STATUS_SUCCESS;
  // All or nothing: with Length 8, a 6-byte source and MaximumLength 12, nothing is copied and the
  // call fails.
  if (Destination->Length + Source->Length > Destination->MaximumLength)
    return STATUS_BUFFER_TOO_SMALL;
  // A byte pointer is used because Length counts bytes, not units.
  std::memmove(reinterpret_cast<uint8_t*>(Destination->Buffer) + Destination->Length,
               Source->Buffer, Source->Length);
  Destination->Length = USHORT(Destination->Length + Source->Length);
  if (Destination->Length + 2 <= Destination->MaximumLength)
    Destination->Buffer[Destination->Length / 2] = 0;
  return STATUS_SUCCESS;
}

// Direct queries of REG_DWORD values into 32-bit destinations, the form drivers use for
// their parameters. A direct destination is taken to be 32 bits: a value of another type
// is treated as missing (its default is used) rather than written over the destination.
NTKERNELAPI NTSTATUS NTAPI RtlQueryRegistryValues(ULONG RelativeTo, PCWSTR Path,
                                                  PRTL_QUERY_REGISTRY_TABLE QueryTable,
                                                  PVOID Context, PVOID Environment) {
  (void)Context;
  (void)Environment;
  // Only allowed at PASSIVE_LEVEL.
  CheckIrql("RtlQueryRegistryValues", PASSIVE_LEVEL);
  // The planned failure is checked before the arguments, so a test can make the call fail whatever
  // the path.
  if (ShouldFail("RtlQueryRegistryValues")) return STATUS_INSUFFICIENT_RESOURCES;
  const bool optional = (RelativeTo & RTL_REGISTRY_OPTIONAL) != 0;
  // RTL_REGISTRY_OPTIONAL is masked off first, so ABSOLUTE with OPTIONAL is accepted.
  if ((RelativeTo & ~RTL_REGISTRY_OPTIONAL) != RTL_REGISTRY_ABSOLUTE) {
    Unsupported("RtlQueryRegistryValues", "only RTL_REGISTRY_ABSOLUTE is supported");
    return STATUS_NOT_IMPLEMENTED;
  }
  const std::string key_path = RegistryKeyPath(NarrowZ(Path));
  const pc::RegKey* key = key_path.empty() ? nullptr : pc::Machine::Get().registry().Find(key_path);
  // For a missing optional key, no entry is touched and no defaults are applied.
  if (!key) return optional ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
  // The table ends at the first entry that has neither routine nor name.
  for (PRTL_QUERY_REGISTRY_TABLE entry = QueryTable; entry->QueryRoutine || entry->Name; ++entry) {
    // Entries before an unsupported one have already been written when the call fails.
    if (entry->QueryRoutine || !(entry->Flags & RTL_QUERY_REGISTRY_DIRECT)) {
      Unsupported("RtlQueryRegistryValues", "only direct queries are supported");
      return STATUS_NOT_IMPLEMENTED;
    }
    const std::string name = NarrowZ(entry->Name);
    const pc::RegValue* value = key->Find(name);
    if (value && value->type == pc::kRegDword) {
      std::memcpy(entry->EntryContext, &value->dword, 4);
      continue;
    }
    if (value)
      Trace("RtlQueryRegistryValues: %s has type %u, not REG_DWORD: default used", name.c_str(),
            unsigned(value->type));
    // A required value that is missing or not a DWORD fails the call, and later entries are left
    // unprocessed.
    if (entry->Flags & RTL_QUERY_REGISTRY_REQUIRED) return STATUS_OBJECT_NAME_NOT_FOUND;
    // The default is copied only when it is a 4-byte REG_DWORD; otherwise the destination keeps
    // what the caller put there.
    if (entry->DefaultType == REG_DWORD && entry->DefaultData && entry->DefaultLength == 4)
      std::memcpy(entry->EntryContext, entry->DefaultData, 4);
  }
  return STATUS_SUCCESS;
}

}  // extern "C"
