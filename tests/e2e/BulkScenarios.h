#pragma once

#include "BulkBackend.h"

#include <QObject>
#include <memory>

// The end-to-end scenarios of the bulk commands through the main window, written once: each
// test program runs them on its own backend (the scripted converter or the simulator).
class BulkScenarios : public QObject {
    Q_OBJECT
protected:
    virtual std::unique_ptr<BulkBackend> makeBackend() const = 0;

private Q_SLOTS:
    void startUp_data();
    void startUp();
    void uploadReadsAllValues();
    void downloadWritesAllValues();
    void outcomes_data();
    void outcomes();
    void keyOperationAtProbe();
    void keyOperationDuringDownload();
    void editDownloadUploadAgain();
};
