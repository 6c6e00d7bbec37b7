// A name pasted into a rename field is taken whole, however long: a name up
// to a project's limit becomes the part's or map's name, one past it is
// refused in the alert's words with the limit, never cut without a word.

#include "app/AppTestSupport.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "app/shell/TypedNames.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace pixmoor {
namespace {

using support::part;
using support::settle;

constexpr qsizetype MiB = qsizetype(1) << 20;

struct PastedName {
    const char* name;
    bool map;
    // The pasted name: `characters` of `character`.
    qsizetype characters;
    char16_t character;
    // Empty where the name is taken, else what the alert says.
    const char* refusal;
    // Whether the field refuses the paste itself (else the rename does).
    bool refusedAsPasted = false;
};

class NamePaste : public ::testing::TestWithParam<PastedName>, public support::WindowFixture { };

TEST_P(NamePaste, IsTakenWholeOrRefusedNamingTheLimit)
{
    const PastedName& paste = GetParam();
    auto project = Project::fromParts({ part("A", TargetMode::spectrum), part("T", TargetMode::tiles4) },
        { ProjectMap("M", 4, 4, "T", std::nullopt) });
    ASSERT_TRUE(project.has_value());
    DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1200, 680));
    settle();
    ProjectWindow& content = window->projectWindow();
    const ArtworkDocument& artwork = content.artwork();
    content.startRename(
        paste.map ? ProjectItem::map(artwork.mapIDs().front()) : ProjectItem::part(artwork.partIDs()[1]));
    QDialog* alert = content.renameAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, eventCeilingMs));
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Name"));
    ASSERT_NE(field, nullptr);

    // The field holds the old name selected: the paste takes its place.
    const QString name(paste.characters, QChar(paste.character));
    QApplication::clipboard()->setText(name);
    field->setFocus();
    const QString before = field->text();
    QTest::keySequence(field, QKeySequence::Paste);
    settle();
    testing::saveScreenShot(QStringLiteral("rename-field-after-paste-%1").arg(QString::fromLatin1(paste.name)));
    if (paste.refusedAsPasted) {
        // Far past the limit: the field keeps the name it had, and says why.
        EXPECT_EQ(field->text(), before);
        auto* refused = alert->findChild<QMessageBox*>(QStringLiteral("Name too long alert"));
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(refused->isVisible());
        EXPECT_EQ(refused->text().toStdString(), paste.refusal);
        ASSERT_EQ(refused->buttons().size(), 1);
        refused->buttons().front()->click();
        settle();
    } else {
        EXPECT_EQ(field->text().size(), name.size());
        EXPECT_EQ(field->text(), name);
    }

    ASSERT_TRUE(alert->isVisible());
    auto* rename = alert->findChild<QPushButton*>(QStringLiteral("Rename"));
    ASSERT_NE(rename, nullptr);
    rename->click();
    settle();
    const std::string stored = paste.map ? artwork.project().maps().front().name : artwork.project().parts()[1].name;
    QMessageBox* problem = content.problemAlert();
    if (std::string_view(paste.refusal).empty()) {
        EXPECT_EQ(stored, name.toStdString());
        EXPECT_EQ(problem, nullptr);
        return;
    }
    EXPECT_EQ(stored, paste.map ? "M" : "T");
    if (paste.refusedAsPasted) {
        EXPECT_EQ(problem, nullptr);
        return;
    }
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text().toStdString(), paste.refusal);
    testing::saveScreenShot(QStringLiteral("rename-refused-%1").arg(QString::fromLatin1(paste.name)));
}

INSTANTIATE_TEST_SUITE_P(RenameField, NamePaste,
    ::testing::Values(PastedName { "PartOf40000Characters", false, 40000, u'W', "" },
        PastedName { "MapOf40000Characters", true, 40000, u'M', "" }, PastedName { "PartOf1MiB", false, MiB, u'W', "" },
        PastedName { "PartPastTheLimit", false, MiB + 1, u'W',
            "Renaming the part would make a name or text of 1,048,577 bytes; a project's names and texts are each at "
            "most 1 MiB." },
        // The limit is in bytes: 600,000 characters of two bytes each pass it.
        PastedName { "MapOfTwoByteCharactersPastTheLimit", true, 600000, u'é',
            "Renaming the map would make a name or text of 1,200,000 bytes; a project's names and texts are each at "
            "most 1 MiB." },
        // A paste far past the limit, which the field would take seconds to
        // hold, is refused as it is pasted.
        PastedName { "PartFarPastTheLimit", false, 64 * MiB, u'W',
            "Pasting that would make a name or text of more than 1 MiB; a project's names and texts are each at most "
            "1 MiB.",
            true }),
    [](const auto& info) { return std::string(info.param.name); });

// Every field that takes a name keeps a long one whole, as given and as pasted.
TEST(NameField, HoldsANameLongerThanALineEditsDefault)
{
    const QString name(40000, u'N');
    std::unique_ptr<QLineEdit> given(nameField(name));
    EXPECT_EQ(given->text(), name);
    std::unique_ptr<QLineEdit> typed(nameField());
    typed->insert(name);
    EXPECT_EQ(typed->text(), name);
}

// A name far past the limit is refused before the field takes it from the
// field's context menu as from the key.
TEST(NameField, RefusesATooLongNameFromTheMenu)
{
    QWidget window;
    QLineEdit* field = nameField(QStringLiteral("Hero"), &window);
    window.resize(400, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, eventCeilingMs));
    const QString name(4 * MiB, u'W');
    const auto refusal = [&] { return window.findChild<QMessageBox*>(QStringLiteral("Name too long alert")); };
    const auto dismiss = [&](const char* way) {
        QMessageBox* alert = refusal();
        ASSERT_NE(alert, nullptr) << way;
        EXPECT_EQ(alert->text(), nameTooLongText());
        EXPECT_EQ(field->text(), QStringLiteral("Hero"));
        delete alert;
    };

    QApplication::clipboard()->setText(name);
    // Chooses Paste in the field's menu once it is open.
    bool chosen = false;
    const auto choosePaste = [&] {
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QLineEdit::tr("&Paste"))) {
                    action->trigger();
                    chosen = true;
                }
            }
            menu->close();
        });
    };
    choosePaste();
    QContextMenuEvent opened(
        QContextMenuEvent::Mouse, field->rect().center(), field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &opened);
    ASSERT_TRUE(chosen);
    settle();
    dismiss("menu");

    // What fits is pasted from the menu as from the key.
    QApplication::clipboard()->setText(QStringLiteral(" the Brave"));
    field->end(false);
    chosen = false;
    choosePaste();
    QApplication::sendEvent(field, &opened);
    ASSERT_TRUE(chosen);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("Hero the Brave"));
    EXPECT_EQ(refusal(), nullptr);
}

} // namespace
} // namespace pixmoor
