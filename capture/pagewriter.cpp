// The page file writer of the main window: every storing tick fetches the next changed
// page from the capture thread (or tries the one that failed again) and writes or deletes
// its file.
#include <SysUtils.hpp>

#include <functional>
#include <iostream>

#include "pagefile.h"
#include "pagetext.h"
#include "ttxskimlomain.h"
#include "tune.h"
#include "vornakth.h"

namespace {

// The capture thread answers a request within a few milliseconds: after this many
// storing ticks without an answer, the request or its answer was lost.
constexpr int kTicksForAnAnswer = 4;
// After this many lost requests in a row with nothing handed over, the thread is said
// not to answer at all.
constexpr int kRequestsBeforeSilence = 3;

}  // namespace

void TVornakMainForm::StorePage(TPage* snapshot) {
  if (!snapshot) return;
  const AnsiString fileName = PageFileName(OutputDir, Prefix, snapshot->PageNumber);
  Label3->Caption = IntToHex(snapshot->PageNumber, 3);
  if (snapshot->Count > 0) {
    try {
      const AnsiString text = RenderPage(snapshot, PageText);
      // Most changes of a page are in rows the file does not show (the header, mosaics,
      // colours): a file that already holds the text is left as it is.
      const size_t digest = std::hash<AnsiString>()(text);
      const auto written = writtenDigests_.find(snapshot->PageNumber);
      if (written == writtenDigests_.end() || written->second != digest ||
          !PageFileHolds(fileName, text)) {
        writtenDigests_.erase(snapshot->PageNumber);
        ReplacePageFile(fileName, text);
        writtenDigests_[snapshot->PageNumber] = digest;
      }
      if (Pictures) Pictures->Store(snapshot);
      delete snapshot;
      writeFailureSaid_ = false;
    } catch (const Exception& failure) {
      RetryPage = snapshot;
      WriteError = 1;
      // Once for each run of failures: the panel says that writing fails, this says why.
      if (!writeFailureSaid_) Say(failure.Message);
      writeFailureSaid_ = true;
    }
  } else if (DeletePageFile(fileName) == PageFileDeletion::Failed ||
             (Pictures && !Pictures->Remove(snapshot->PageNumber))) {
    RetryPage = snapshot;
  } else {
    writtenDigests_.erase(snapshot->PageNumber);
    delete snapshot;
  }
  paData->Color = clLime;
}

void TVornakMainForm::RequestPage() {
  if (pageRequested_) return;
  pageRequested_ = true;
  ticksWithoutAnswer_ = 0;
  PostToThread(WM_GETPAGE);
}

void TVornakMainForm::GiveUpOnRequest() {
  pageRequested_ = false;
  // A lost answer left its snapshot in Handover, where it holds back every later one.
  // RetryPage is empty here, so taking it never makes two snapshots wait at once.
  TPage* left = CaptureThread->Handover.exchange(nullptr);
  if (left) {
    requestsUnanswered_ = 0;
    StorePage(left);
    if (WriteError == 1) paHeader->Caption = "File Write Error";
  } else if (++requestsUnanswered_ == kRequestsBeforeSilence) {
    Say("The capture thread does not answer; the window keeps asking.");
  }
}

void __fastcall TVornakMainForm::tmStoreDataTimer(TObject*) {
  WriteError = 0;
  if (RetryPage) {
    TPage* retry = RetryPage;
    RetryPage = nullptr;
    StorePage(retry);
  } else {
    if (pageRequested_ && ++ticksWithoutAnswer_ >= kTicksForAnAnswer) GiveUpOnRequest();
    if (!RetryPage) RequestPage();
  }
  if (Pictures) Pictures->Tick();
  paData->Color = clGray;
  // The tuner dialog stays docked under the window.
  if (TunerForm && TunerForm->Visible) {
    TunerForm->Left = Left;
    TunerForm->Top = Top + Height;
  }
}

void TVornakMainForm::WMPage(TMessage& Message) {
  pageRequested_ = false;
  requestsUnanswered_ = 0;
  const LPARAM waiting = Message.LParam;
  // An answer that comes after its request was given up on may find a snapshot already
  // waiting for another attempt: its own stays in Handover until that one is done.
  if (waiting > 0 && !RetryPage) StorePage(CaptureThread->Handover.exchange(nullptr));
  if (WriteError == 1) paHeader->Caption = "File Write Error";
  // More are waiting: fetch the next at once rather than at the next tick.
  if (waiting > 1 && !RetryPage) RequestPage();
  Message.Result = 1;
}

void TVornakMainForm::Say(const AnsiString& text) {
  SayOnStderr(text);
  OutputDebugStringA((text + "\r\n").c_str());
}

void TVornakMainForm::SayOnStderr(const AnsiString& text) {
  std::cerr << ExtractFileName(Application->ExeName) << ": " << text << std::endl;
}
