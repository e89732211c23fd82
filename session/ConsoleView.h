#pragma once

#include <QString>

// What the converter jobs show on the main window; the window implements it, tests fake it.
class ConsoleView {
public:
    virtual ~ConsoleView() = default;

    // First panel of StatusBar1: "OK", "NG" or empty.
    virtual void setStatusPanel(const QString &text) = 0;
    // Cmd_UpDown(0), Cmd_File(0), Cmd_UpDown(1), Cmd_File(1), mnuFile, mnuSet, in that order.
    virtual void setCommandSetEnabled(bool enabled) = 0;
    virtual void enableMnuFile() = 0;

    // Frame4 with Lbl_UPmsg showing the caption.
    virtual void showTransferFrame(const QString &caption) = 0;
    virtual void hideTransferFrame() = 0;
    virtual void showProgress1(int value) = 0;
    virtual void setProgress1(int value) = 0;
    virtual void hideProgress1() = 0;

    // Text_readmsg2, the communication-error notice.
    virtual void setCommErrorVisible(bool visible) = 0;
    // Text_readmsg3, the key-operation notice.
    virtual void setKeyNoticeVisible(bool visible) = 0;

    // Refresh the 50 cells from the point table.
    virtual void SelectDispItem() = 0;
    // Zero the point table and show it.
    virtual void Read_data2() = 0;
    // Redraw the graph from the cells.
    virtual void Lineart() = 0;
    // Keyboard focus to SSTab1.
    virtual void focusMainTab() = 0;
};
