#pragma once

#include "webview/twebbrowser.h"

// Binds a web view's four events to a window's handlers of the same names, as both windows
// do for their views. The new-window handler answers the engine at once with the page that is to
// receive the window, or null to refuse it.
template <typename Window>
void bindWebBrowserHandlers(TWebBrowser *view, Window *window)
{
    QObject::connect(view, &TWebBrowser::BeforeNavigate2, window, &Window::WebBrowser2BeforeNavigate2);
    QObject::connect(view, &TWebBrowser::StatusTextChange, window, &Window::WebBrowser2StatusTextChange);
    QObject::connect(view, &TWebBrowser::NavigateError, window, &Window::WebBrowser2NavigateError);
    view->SetNewWindow([window](TWebBrowser *sender) { return window->WebBrowser2NewWindow2(sender); });
}
