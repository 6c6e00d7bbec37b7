#pragma once

#include "EventCeiling.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"

#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pixmoor::support {

// What a test of the program's windows starts from: nothing stored, the
// application the windows belong to, and a fresh folder for the files they
// write. Windows left over are deleted with it. A base of the test's fixture
// beside ::testing::Test (or TestWithParam).
class WindowFixture {
protected:
    WindowFixture()
    {
        QSettings().clear();
        EXPECT_TRUE(m_folder.isValid());
    }
    ~WindowFixture()
    {
        for (DocumentWindow* window : m_app.windows())
            delete window;
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // A shown window of the application on `artwork`, of `size` when one is
    // given (set before it is shown, as a stored size is).
    DocumentWindow* shownWindow(std::unique_ptr<ArtworkDocument> artwork, QSize size = {})
    {
        auto* window = new DocumentWindow(std::move(artwork), &m_app);
        if (size.isValid())
            window->resize(size);
        window->show();
        return window;
    }
    // A shown window of a new document made from the stored choice (see
    // makeForNewWindow).
    DocumentWindow* newWindow(bool forFile = true) { return shownWindow(makeForNewWindow(forFile)); }
    // A shown window whose new document has been set up, and so edited.
    DocumentWindow* editedWindow()
    {
        DocumentWindow* window = newWindow();
        window->applySetup(PixelDocument(TargetMode::loRes));
        return window;
    }

    // Lets the windows' queued work (their set-up, finished saves and reads)
    // run until `done`, for at most eventCeiling.
    template <typename Done> static bool waitFor(Done done) { return QTest::qWaitFor(done, eventCeilingMs); }

    // The path of `name` in the test's folder.
    QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_folder;
    PixmoorApp m_app;
};

} // namespace pixmoor::support
