// The painting's layers changed in the assembled program: the layers window's rows follow each
// change at once (a layer added, deleted, cycled, swapped, a deletion undone), and a layer picked
// there starts without the last layer's stroke supplement.

#include "ProgramFixture.h"

#include "engine/artwork/LayerManager.h"
#include "engine/sim/ModPaintSim.h"
#include "files/FileIOManager.h"
#include "foundation/Bitmap32.h"
#include "mainwindow/ToolWindowsController.h"
#include "panels/layers/FrLayers.h"

#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quillora::test {
namespace {

class LayerRows : public TProgramFixture {
protected:
    TFrLayers& Panel() { return *Window().Tools().LayersPanel(); }
    // F5, unless an earlier run of this process left the window showing (it comes back so).
    void ShowLayersWindow()
    {
        ASSERT_NE(Window().Tools().LayersPanel(), nullptr);
        if (!Panel().isVisible()) PressKey(Qt::Key_F5);
        ASSERT_TRUE(WaitUntil([&] { return Panel().isVisible(); }, 10000)) << "no layers window";
    }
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
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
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


// The paint a stroke lays beside the paper's own maps for the water to carry belongs to the layer
// it was painted on: picking another layer in the layers window takes it away.
class LayerSwitch : public LayerRows {
protected:
    // The supplementary paint map as a picture, and the colour of an empty one.
    TBitmap32 SupplementaryPaint()
    {
        Window().Canvas()->makeCurrent();
        TBitmap32 b;
        EXPECT_TRUE(Commands().IO()->SaveTextureToBitmap(Window().Session()->Sim().SupPaintMap(), b, true, false));
        return b;
    }
    TColor32 Empty()
    {
        const glm::vec4 c = Window().Session()->Sim().GetPaintMapClearColor();
        auto byte = [](float v) { return TColor32(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
    }
};

TEST_F(LayerSwitch, PickingAnotherLayerLeavesNoStrokeSupplementBehind)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ShowLayersWindow());
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    const TColor32 empty = Empty();
    const TBitmap32 before = SupplementaryPaint();
    ASSERT_GT(std::count_if(before.Pixels().begin(), before.Pixels().end(), [&](TColor32 p) { return p != empty; }), 0)
        << "the stroke laid no supplementary paint";

    TThumbLayers* list = Panel().LayerList();
    const int other = Window().Session()->Layers().ActiveLayerIndex() == 0 ? 1 : 0;
    const QRect row = list->visualRect(list->Model().index(other, TThumbLayers::ColName));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_EQ(Window().Session()->Layers().ActiveLayerIndex(), other) << "the click picked no other layer";
    const TBitmap32 after = SupplementaryPaint();
    EXPECT_EQ(std::count_if(after.Pixels().begin(), after.Pixels().end(), [&](TColor32 p) { return p != empty; }), 0)
        << "the other layer's stroke supplement stayed";
}

} // namespace
} // namespace quillora::test
