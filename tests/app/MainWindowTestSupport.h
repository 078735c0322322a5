#pragma once
// Helpers shared by the main window tests.

#include "app/ProteinGel.h"
#include "app/ProteinGelListener.h"
#include "base/Prompter.h"
#include "gel/DragDropProtList.h"
#include "model/ProteinImport.h"

#include "common/MenuLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

// A main window in an empty working folder, with scripted boxes and an exit
// that does nothing.
class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        pelnora::ProteinGel::setTerminator([](int) {});
        window = std::make_unique<pelnora::ProteinGel>();
        window->setListener(&listener);
        listener.window = window.get();
        window->resize(800, 600);
    }
    void TearDown() override
    {
        window.reset();
        pelnora::ProteinGel::setTerminator(nullptr);
        QDir::setCurrent(oldDir);
    }

    // Loads proteins with these short names.
    std::vector<pelnora::ProteinPtr> load(const QStringList &names)
    {
        ListSource src;
        for (const QString &n : names)
            src.list.push_back(std::make_shared<pelnora::Protein>(
                n + QStringLiteral(" protein"), n, QStringLiteral("mkvlaagiiglll")));
        window->fireImport(&src);
        return src.list;
    }
    void selectRows(const QList<int> &rows)
    {
        auto *sel = window->getList()->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(window->getList()->model()->index(r, 0), QItemSelectionModel::Select);
    }

    QTemporaryDir dir;
    QString oldDir;
    pelnora::ScopedScriptedPrompter prompter;
    RecordingListener listener;
    std::unique_ptr<pelnora::ProteinGel> window;
};
