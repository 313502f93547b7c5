#pragma once
// The main window as the host of its colour, brush and layers panels, and the layers panel's window.

#include <memory>

namespace quillora {

class TBrushPanelHost;
class TColorPanelHost;
class TFormDockable;
class TFormMain;
class TFrLayers;
class TLayersPanelHost;

std::unique_ptr<TColorPanelHost> MakeMainColorHost(TFormMain& window);
std::unique_ptr<TBrushPanelHost> MakeMainBrushHost(TFormMain& window);
// The layers panel's host; it answers the action table's layer commands too.
std::unique_ptr<TLayersPanelHost> MakeMainLayersHost(TFormMain& window);
// The layers panel's tool window (owns the panel), a child of the main window.
TFormDockable* MakeLayersWindow(TFrLayers& panel, TFormMain& window);

} // namespace quillora
