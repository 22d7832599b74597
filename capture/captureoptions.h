// How the capture program reads the service: the GENERAL keys MAGAZINES, TEXT and
// RECEPTION of the configuration file. The defaults suit the Czech service the program was made
// for.
#ifndef CAPTURE_CAPTUREOPTIONS_H
#define CAPTURE_CAPTUREOPTIONS_H

#include <System.hpp>

// Which rows make up a page (EN 300 706, 7.2.1).
enum class TMagazineMode {
  // Every row belongs to the page of the latest header, whatever its magazine.
  Serial,
  // Each magazine has its own page in progress; a header ends only its magazine's page.
  Parallel,
  // As parallel, but a header with control bit C11 (magazine serial) set ends the page
  // in progress of every magazine.
  Auto,
};

// How the page files are written.
enum class TPageTextMode {
  // Windows-1250 with the Czech and Slovak national characters; mosaics blanked.
  Czech,
  // UTF-8 with the national option the page's header names; mosaics as block sextants.
  Utf8,
};

// What is done with reception errors.
enum class TReceptionMode {
  // Addresses decode only when received exactly; a page waits for a reception without a
  // single parity error in its text rows.
  Strict,
  // Addresses with one wrong bit are corrected; each reception of a subpage is merged
  // into what is held, so errors are outvoted instead of withholding the page.
  Mend,
};

// The key's value, case and surrounding blanks ignored; anything else gives the default.
TMagazineMode MagazineModeFromKey(const AnsiString& value);
TPageTextMode PageTextModeFromKey(const AnsiString& value);
TReceptionMode ReceptionModeFromKey(const AnsiString& value);

#endif
