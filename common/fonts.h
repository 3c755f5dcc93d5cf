#pragma once

#include <QFont>
#include <QStringList>

// The window designs ask for Tahoma and MS Sans Serif; where those faces are missing they are
// mapped to an installed sans-serif face of the same pixel size, followed by a face for Chinese,
// Japanese and Korean, so that text in those scripts (addresses, bodies, page titles) is drawn
// rather than shown as empty boxes.
void installFontSubstitutes();

// The installed faces, best first, that cover Chinese, Japanese and Korean. scripts/install-deps
// installs the first (Debian's fonts-wqy-microhei), and the package recommends it.
QStringList cjkFallbackFamilies();

// Tahoma at a character height of 11 pixels (8 points at 96 dpi), the windows' own font.
QFont tahoma8();
