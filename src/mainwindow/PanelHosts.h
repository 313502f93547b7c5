#pragma once
// The main window as the host of its colour and brush panels.

#include <memory>

namespace quillora {

class TBrushPanelHost;
class TColorPanelHost;
class TFormMain;

std::unique_ptr<TColorPanelHost> MakeMainColorHost(TFormMain& window);
std::unique_ptr<TBrushPanelHost> MakeMainBrushHost(TFormMain& window);

} // namespace quillora
