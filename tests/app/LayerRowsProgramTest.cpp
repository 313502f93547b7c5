// The layers window's rows follow each change of the painting's layers at once, in the assembled
// program: a layer added, deleted, cycled, swapped, or a deletion undone.

#include "ProgramFixture.h"

#include "engine/artwork/LayerManager.h"
#include "mainwindow/ToolWindowsController.h"
#include "panels/layers/FrLayers.h"

#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class LayerRows : public TProgramFixture {
protected:
    TFrLayers& Panel() { return *Window().Tools().LayersPanel(); }
    // What the window shows against the painting's layers, read before any event runs after the
    // change: rows, sliders and the selected row.
    void ExpectRowsFollow(const char* what)
    {
        const TLayerManager& layers = Window().Session()->Layers();
        TThumbLayers* list = Panel().LayerList();
        EXPECT_EQ(list->Model().rowCount(), layers.Count()) << what << ": rows";
        EXPECT_EQ(Panel().LayerCount(), layers.Count()) << what << ": sliders";
        EXPECT_EQ(list->currentIndex().row(), layers.ActiveLayerIndex()) << what << ": selected row";
        for (int i = 0; i < std::min(list->Model().rowCount(), layers.Count()); ++i) {
            const QStandardItem* name = list->Model().item(i, TThumbLayers::ColName);
            ASSERT_NE(name, nullptr) << what << ": row " << i;
            EXPECT_EQ(name->text().toStdString(), layers.Layer(i).PaintLayerInfo.LayerName) << what << ": row " << i;
        }
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        const TLayerManager& layers = Window().Session()->Layers();
        for (int i = 0; i < layers.Count(); ++i) names.push_back(layers.Layer(i).PaintLayerInfo.LayerName);
        return names;
    }
};

struct TLayerChange {
    const char* Name;
    std::function<void()> Act;  // as the painter does it
    int CountChange;                      // of the painting's layers
};

TEST_F(LayerRows, TheRowsFollowEachLayerChangeAtOnce)
{
    StartProgram();
    PressKey(Qt::Key_F5);  // the layers window
    ASSERT_TRUE(WaitUntil([&] { return Window().Tools().LayersPanel() && Panel().isVisible(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    auto menu = [this](const char* action) {
        return [this, action] { ASSERT_TRUE(ChooseMenuItem("Layers", action)) << action; };
    };
    // Cycling works on three layers, as the painting starts with.
    const TLayerChange changes[] = {
        {"Cycle", [this] { PressKey(Qt::Key_L); }, 0},
        {"SwapTwoAndThree", [this] { Panel().findChild<QToolButton*>("Button_Layer_Swap2")->click(); }, 0},
        {"Add", menu("Action_LayerAdd"), +1},
        {"AddAgain", menu("Action_LayerAdd"), +1},
        {"Delete", menu("Action_LayerDelete"), -1},
        {"UndoDelete", [this] { PressKey(Qt::Key_Z, Qt::ControlModifier); }, +1},
    };
    for (const TLayerChange& c : changes) {
        SCOPED_TRACE(c.Name);
        const int before = Window().Session()->Layers().Count();
        const std::vector<std::string> namesBefore = Names();
        const int activeBefore = Window().Session()->Layers().ActiveLayerIndex();
        ASSERT_NO_FATAL_FAILURE(c.Act());
        const TLayerManager& layers = Window().Session()->Layers();
        ASSERT_EQ(layers.Count(), before + c.CountChange) << "the change did not happen";
        if (c.CountChange == 0) {
            ASSERT_TRUE(Names() != namesBefore || layers.ActiveLayerIndex() != activeBefore) << "the change did not happen";
        }
        ExpectRowsFollow(c.Name);
        ASSERT_TRUE(RunFrames(2));  // the thumbnails are made once the change is over
    }
    GrabToPng(*Panel().window(), "layer-rows-after-changes");
}

} // namespace
} // namespace quillora::test
