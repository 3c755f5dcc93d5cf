#pragma once

#include <QtGlobal>

// The program's own choices kept between runs, in the per-user store the window's place is kept
// in (section "Tavorink"). A value that is missing or not readable gives the default.
namespace UserSettings {

// "Show Script Requests": the list shows page scripts' requests among the navigations.
bool showScriptRequests();
void setShowScriptRequests(bool show);

// The most bytes of one response body (or WebSocket message) kept: "BodyLimit", in bytes; the
// rest is counted, not kept. 10 MB unless set; held between 64 KB and 1 GB.
qint64 bodyLimit();

// The most bytes of response bodies and WebSocket messages one recording keeps in all:
// "RecordingLimit", in bytes; past it, they are counted, not kept. 1 GB unless set; held between
// 64 MB and 1 TB.
qint64 recordingLimit();

} // namespace UserSettings
