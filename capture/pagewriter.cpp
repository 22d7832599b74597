// The main window's side of the page file writer: every storing tick fetches the next
// changed page from the capture thread (or has the writer try the one that failed again),
// hands it to the writer, and shows what the writer answered.
#include <SysUtils.hpp>

#include <iostream>
#include <memory>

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
  if (snapshot) ShowStored(Writer->Store(std::unique_ptr<TPage>(snapshot)));
}

void TVornakMainForm::ShowStored(const TStoreAnswer& answer) {
  Label3->Caption = IntToHex(answer.pageNumber, 3);
  RetryPage = Writer->Waiting();
  if (answer.result == TStoreResult::Failed && !answer.deleting) WriteError = 1;
  // The panel says that writing fails; this says why.
  if (!answer.news.empty()) Say(answer.news);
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
    ShowStored(Writer->Retry());
  } else {
    if (pageRequested_ && ++ticksWithoutAnswer_ >= kTicksForAnAnswer) GiveUpOnRequest();
    if (!RetryPage) RequestPage();
  }
  Writer->Tick();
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
