#pragma once

#include "sponsoring/lists.h"

#include <QStringList>

#include <optional>

class QMainWindow;
class QMenu;

namespace app {

class EventController;
class TForm1;

// What the event controller and the event day need of the window, so that neither depends on
// the whole of it.
class EventWindow {
public:
    virtual ~EventWindow() = default;

    // Parent of their dialogs and menus, and the window whose title names the event.
    virtual QMainWindow &mainWindow() = 0;
    virtual TForm1 &form() = 0;
    virtual QMenu *fileMenu() const = 0;
    virtual QMenu *helpMenu() const = 0;
    virtual EventController &events() = 0;
    virtual const std::optional<sponsoring::ParticipantList> &participantList() const = 0;
    // The session's lists changed at once (another event, or none): the window shows them.
    virtual void listsChanged() = 0;
    // Every file the window reads from, so that nothing is saved over one of them.
    virtual QStringList inputFiles() const = 0;

protected:
    EventWindow() = default;
    EventWindow(const EventWindow &) = default;
    EventWindow &operator=(const EventWindow &) = default;
};

} // namespace app
