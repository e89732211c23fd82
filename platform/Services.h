#pragma once


class Prompter;
class Beeper;
class SettingsStore;
class FileDialogs;
class PrinterSystem;
class Clipboard;

// What the console needs from the world outside its windows. Production fills it with the Qt
// implementations, tests with recording fakes. The pointers are not owned.
struct Services {
    Prompter *prompter = nullptr;
    Beeper *beeper = nullptr;
    SettingsStore *settings = nullptr;
    FileDialogs *fileDialogs = nullptr;
    PrinterSystem *printers = nullptr;
    // The system clipboard when not given.
    Clipboard *clipboard = nullptr;
};
