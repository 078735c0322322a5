#pragma once
// Helpers shared by the main window tests.

#include "app/ProteinGel.h"
#include "app/ProteinGelListener.h"
#include "io/ProteinImport.h"

#include <QAction>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <vector>

// A menu title as shown: without its mnemonic mark ("&File" shows "File").
inline QString shownTitle(const QAction *a) { return QString(a->text()).remove(QLatin1Char('&')); }

// An import source over a fixed list.
struct ListSource : pelnora::ProteinImport {
    std::vector<pelnora::ProteinPtr> list;
    std::vector<pelnora::ProteinPtr> getList() const override { return list; }
};

// Records every notification, whether it came off the GUI thread, and the busy
// counter at that moment.
struct RecordingListener : pelnora::ProteinGelListener {
    pelnora::ProteinGel *window = nullptr;
    QStringList texts;
    QList<int> locks;
    std::atomic<bool> offGuiThread{false};
    void operationFinished(const QString &text) override
    {
        if (QThread::currentThread() != qApp->thread())
            offGuiThread = true;
        texts << text;
        locks << (window ? window->getLock() : -1);
    }
};
