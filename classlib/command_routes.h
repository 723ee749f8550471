#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <map>
#include <utility>

namespace classlib {

// The handlers of a window's commands (WM_COMMAND) and notifications
// (WM_NOTIFY), keyed by control id and notification code, so that a window
// lists them once, like a table, instead of in a switch. Window's default
// OnCommand and OnNotify look here. Filled and used by the window's thread.
class CommandRoutes {
 public:
  using CommandHandler = std::function<void()>;
  // Returns the answer to the notification.
  using NotifyHandler = std::function<LRESULT(NMHDR*)>;

  // A later handler for the same id and code replaces the earlier one.
  void OnCommand(UINT id, UINT code, CommandHandler handler) { commands_[{id, code}] = std::move(handler); }
  void OnNotify(UINT id, UINT code, NotifyHandler handler) { notifications_[{id, code}] = std::move(handler); }

  // Run the handler for id and code; false when there is none.
  bool RouteCommand(UINT id, UINT code) const {
    auto it = commands_.find({id, code});
    if (it == commands_.end()) return false;
    it->second();
    return true;
  }
  bool RouteNotify(UINT id, NMHDR* header, LRESULT* result) const {
    auto it = notifications_.find({id, header->code});
    if (it == notifications_.end()) return false;
    *result = it->second(header);
    return true;
  }

 private:
  std::map<std::pair<UINT, UINT>, CommandHandler> commands_;
  std::map<std::pair<UINT, UINT>, NotifyHandler> notifications_;
};

}  // namespace classlib
