// The page file writer of the main window: every storing tick fetches the next changed
// page from the capture thread (or tries the one that failed again) and writes or deletes
// its file.
#include <SysUtils.hpp>

#include <functional>

#include "pagefile.h"
#include "pagetext.h"
#include "ttxskimlomain.h"
#include "tune.h"
#include "vornakth.h"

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
    } catch (...) {
      RetryPage = snapshot;
      WriteError = 1;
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
  PostToThread(WM_GETPAGE);
}

void __fastcall TVornakMainForm::tmStoreDataTimer(TObject*) {
  WriteError = 0;
  if (RetryPage) {
    TPage* retry = RetryPage;
    RetryPage = nullptr;
    StorePage(retry);
  } else {
    RequestPage();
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
  const LPARAM waiting = Message.LParam;
  if (waiting > 0) StorePage(CaptureThread->Handover.exchange(nullptr));
  if (WriteError == 1) paHeader->Caption = "File Write Error";
  // More are waiting: fetch the next at once rather than at the next tick.
  if (waiting > 1 && !RetryPage) RequestPage();
  Message.Result = 1;
}
