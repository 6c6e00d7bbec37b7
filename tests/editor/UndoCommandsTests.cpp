#include "editor/UndoCommands.hpp"

#include <QObject>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

// A document whose whole state is a list of names; a window's document is a QObject.
struct NameList {
    std::vector<std::string> names;
    int restores = 0;

    std::vector<std::string> state() const { return names; }
    void restore(const std::vector<std::string>& saved)
    {
        names = saved;
        ++restores;
    }
};

class NameListObject : public QObject, public NameList { };

// Changes the document, then pushes the step that puts the old state back.
template <class Document> void addUndoably(QUndoStack& stack, Document& document, const std::string& name)
{
    std::vector<std::string> before = document.state();
    document.names.push_back(name);
    stack.push(new SwapCommand(&document, &Document::state, std::move(before), QString::fromStdString("Add " + name)));
}

template <class Document> void expectSwapsBothWays()
{
    QUndoStack stack;
    Document document;
    addUndoably(stack, document, "a");
    addUndoably(stack, document, "b");
    EXPECT_EQ(document.restores, 0) << "pushing a step changes nothing: the change is made";
    EXPECT_EQ(stack.undoText(), "Add b");
    for (int round = 0; round < 3; ++round) {
        stack.undo();
        EXPECT_EQ(document.names, std::vector<std::string>({ "a" }));
        EXPECT_EQ(stack.redoText(), "Add b");
        stack.undo();
        EXPECT_TRUE(document.names.empty());
        stack.redo();
        EXPECT_EQ(document.names, std::vector<std::string>({ "a" }));
        EXPECT_EQ(stack.undoText(), "Add a");
        stack.redo();
        EXPECT_EQ(document.names, std::vector<std::string>({ "a", "b" }));
    }
    EXPECT_EQ(document.restores, 12);
}

// Undo and redo alternate between the states however often the user goes
// back and forth, under the same names, for a QObject document and a plain one.
TEST(SwapCommand, PutsEachStateBackBothWays)
{
    expectSwapsBothWays<NameList>();
    expectSwapsBothWays<NameListObject>();
}

// A step whose document has gone moves nothing and leaves the history.
TEST(SwapCommand, LeavesTheHistoryWhenItsDocumentIsGone)
{
    QUndoStack stack;
    auto document = std::make_unique<NameListObject>();
    addUndoably(stack, *document, "a");
    ASSERT_EQ(stack.count(), 1);
    document.reset();
    stack.undo();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FALSE(stack.canRedo());
}

} // namespace
