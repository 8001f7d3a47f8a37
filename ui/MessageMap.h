#pragma once
#include <windows.h>
#include <cstddef>

// A dialog's message map: entries tried in their order, the first that
// matches handles the message. A handler returns false to leave the message
// to the default dialog handling.
template <class T> struct MessageMapEntry {
    UINT message; // WM_COMMAND for control notifications
    UINT code;    // notification code of WM_COMMAND (BN_CLICKED), else 0
    UINT id;      // control id of WM_COMMAND, else 0
    bool (T::*handler)(WPARAM wParam, LPARAM lParam, LRESULT& result);
};

// True when every entry of the map has a handler: checked at compile time by
// the dialogs, so a table sized larger than its entries cannot build.
template <class T, size_t N> constexpr bool everyEntryHandled(const MessageMapEntry<T> (&map)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (!map[i].handler) return false;
    return true;
}

template <class T, size_t N>
bool dispatchMessageMap(T* self, const MessageMapEntry<T> (&map)[N], UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT& result)
{
    for (const MessageMapEntry<T>& e : map) {
        if (e.message != message) continue;
        if (message == WM_COMMAND && (HIWORD(wParam) != e.code || LOWORD(wParam) != e.id)) continue;
        if (!e.handler) return false;
        return (self->*e.handler)(wParam, lParam, result);
    }
    return false;
}
