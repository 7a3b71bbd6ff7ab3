#pragma once
// The feature commands of the main window: for each navigation item and menu
// entry, the access code its gate checks, the master data it needs and the
// window it opens, and the items the group's rights hide after a login.
#include <QString>
#include <vector>

enum class OpenKind {
    Single,     // one window, created on first use, brought to the front later
    New,        // a new window at each use
    Modal,      // a new modal window at each use
    ModalOnce,  // a modal window, unless one is open already
    Program,    // a sibling program
    Nothing,    // the command does nothing
};

enum class MasterCheck { None, Customers, Suppliers, Stores };

enum GateFlag : unsigned {
    GateNone = 0,
    SilentRefusal = 0x1,   // a missing right ends the command without a message
    AdminPasses = 0x2,     // the built-in administrator's group passes the rights test
    NoRights = 0x4,        // no rights test at all
    NoTime = 0x8,          // no time-window test
    CloseAllPrompt = 0x10, // asks to close the open master windows first
    CloseAllWithList = 0x20, // ... listing them
};

struct FeatureCommand {
    const char *handler;     // "biStoreRegionClick"
    const char *item;        // navigation item or menu action object name
    const char *group;       // navigation group, empty for a menu entry
    const char *caption;
    const char *code;        // access code of the gate
    unsigned flags;
    MasterCheck check;
    const char *className;   // window class the command opens
    OpenKind kind;
    const char *variable;    // instance variable of the window
};

// Every command, navigation items first in the bar's order, then the menu entries.
const std::vector<FeatureCommand> &FeatureCommands();
const FeatureCommand *FindFeatureCommand(const QString &handler);

// Items (or, for TAKEHP, the menu entry Stock Take Closing) that the rights hide.
struct HiddenItem {
    const char *code;
    const char *item;
};
const std::vector<HiddenItem> &HiddenItems();

// The seven navigation groups, in the bar's order.
struct NavGroupDef {
    const char *name;
    const char *caption;
    const char *switchAction;   // menu entry that switches its visibility; empty: always visible
    const char *tile;           // icon tile that shows only this group
};
const std::vector<NavGroupDef> &NavGroups();
