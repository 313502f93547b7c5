#pragma once
// The panels' texts, translated through the program's catalogue.

#include <QString>

#include "foundation/Language.h"

namespace quillora {

inline QString PanelTr(const char* msgid) { return QString::fromStdString(Translate(msgid)); }

} // namespace quillora
