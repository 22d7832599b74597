// Window messages as a form's handlers receive them, and the message map with which a
// form routes its own messages to its methods:
//
//   BEGIN_MESSAGE_MAP
//     VCL_MESSAGE_HANDLER(WM_USER + 1, TMessage, WMHeaderReady)
//   END_MESSAGE_MAP(TForm)
#ifndef VCL_MESSAGES_HPP
#define VCL_MESSAGES_HPP

#include <windows.h>

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};
typedef TMessage* PMessage;

#define BEGIN_MESSAGE_MAP                 \
  void Dispatch(void* Message) override { \
    switch (static_cast<TMessage*>(Message)->Msg) {
#define VCL_MESSAGE_HANDLER(msg, type, method) \
  case msg:                                    \
    method(*static_cast<type*>(Message));      \
    break;
#define MESSAGE_HANDLER VCL_MESSAGE_HANDLER
#define END_MESSAGE_MAP(base) \
  default:                    \
    base::Dispatch(Message);  \
    break;                    \
    }                         \
    }

#endif
