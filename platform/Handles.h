/*
 * Wraps Windows handles, GDI objects, COM pointers and crypto contexts in owners so each is
 * released on every exit path. Each traits struct tells UniqueResource four things: the handle
 * type, its empty value, which values count as open, and how to close one. The classes below cover
 * pairs that need state besides the handle, such as a DC together with its window, or a selected
 * object together with the one it replaced.
 */
#pragma once
#include "platform/SystemLibrary.h"
#include "platform/UniqueResource.h"

#include <windows.h>
#include <objbase.h>
#include <wincrypt.h>

// Small owners for Windows resources, so every path releases what it opened.

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type invalid() { return nullptr; }
    // Kernel handles have two empty forms, null and INVALID_HANDLE_VALUE. Both count as not open,
    // whichever one the creating call returned.
    static bool valid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(Type h) { CloseHandle(h); }
};
struct FileHandleTraits : KernelHandleTraits {
    // CreateFile reports failure as INVALID_HANDLE_VALUE, so a file owner starts from that value.
    // It still rejects null through the inherited valid.
    static Type invalid() { return INVALID_HANDLE_VALUE; }
};
struct FindHandleTraits {
    using Type = HANDLE;
    static Type invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(Type h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(Type h) { FindClose(h); }
};
struct RegKeyTraits {
    using Type = HKEY;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h) { RegCloseKey(h); }
};
struct ModuleTraits {
    using Type = HMODULE;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    // FreeLibrary drops one reference to the module, so each LoadLibrary result needs its own
    // owner. A GetModuleHandle result must not be given to one, because that call adds no
    // reference.
    static void close(Type h) { FreeLibrary(h); }
};
struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    // LocalFree matches buffers that system calls allocate for the caller, such as FormatMessage
    // with FORMAT_MESSAGE_ALLOCATE_BUFFER.
    static void close(Type h) { LocalFree(h); }
};

struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h) { DeleteObject(h); }
};
struct MemoryDCTraits {
    using Type = HDC;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h) { DeleteDC(h); }
};
struct WindowTraits {
    using Type = HWND;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h) { DestroyWindow(h); }
};

// BeginUpdateResourceW results; dropping one discards its changes, so a
// caller commits with EndUpdateResourceW(release(), FALSE).
struct ResourceUpdateTraits {
    using Type = HANDLE;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h) { EndUpdateResourceW(h, TRUE); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>; // processes, threads, mutexes, tokens
using UniqueFile = UniqueResource<FileHandleTraits>;     // CreateFile results
using UniqueFind = UniqueResource<FindHandleTraits>;     // FindFirstFile results
using UniqueRegKey = UniqueResource<RegKeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniqueLocal = UniqueResource<LocalMemoryTraits>;
using UniqueResourceUpdate = UniqueResource<ResourceUpdateTraits>;

using UniqueGdiObject = UniqueResource<GdiObjectTraits>; // bitmaps, brushes, fonts, regions
using UniqueMemoryDC = UniqueResource<MemoryDCTraits>;   // CreateCompatibleDC / CreateDC results
using UniqueWindow = UniqueResource<WindowTraits>;       // windows this thread created

// A window's DC from GetDC, given back with ReleaseDC.
class WindowDC {
public:
    // GetDC may return null. The destructor then skips ReleaseDC, and operator bool lets the
    // caller check first.
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC()
    {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint ... EndPaint.
class PaintScope {
public:
    // The PAINTSTRUCT lives in the object because EndPaint must receive the same structure that
    // BeginPaint filled.
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &paint_); }
    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// An object selected into a DC; the previous one is selected back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject()
    {
        // SelectObject returns null or HGDI_ERROR when the selection failed. In that case nothing
        // was replaced, so nothing is restored.
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    bool ok() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Owning pointer to a COM interface.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Moving leaves the source empty, so only one ComPtr releases the interface. There is no move
    // assignment.
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put()
    {
        // put releases any interface already held, so passing it to a call that fills an out
        // pointer does not leak the previous interface.
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset()
    {
        // Release runs once for the one reference owned, and clearing the pointer afterwards makes
        // a second reset do nothing.
        if (p_) p_->Release();
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }

    template <class U> HRESULT queryInterface(REFIID iid, ComPtr<U>& out) const
    {
        // With no interface held, this returns E_POINTER without calling putVoid, so out keeps
        // whatever it already holds.
        return p_ ? p_->QueryInterface(iid, out.putVoid()) : E_POINTER;
    }

private:
    T* p_ = nullptr;
};

// COM initialised for the calling thread for the lifetime of the scope.
class ComScope {
public:
    explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) : hr_(CoInitializeEx(nullptr, model)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope()
    {
        // Each successful CoInitializeEx needs one CoUninitialize, S_FALSE included.
        // RPC_E_CHANGED_MODE is a failure and gets none.
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    HRESULT result() const { return hr_; }
    // S_FALSE (already initialised) and a different apartment still let COM work.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

// WOW64 file-system redirection off for the calling thread while the guard lives.
class Wow64RedirectionOff {
public:
    Wow64RedirectionOff();
    ~Wow64RedirectionOff();
    Wow64RedirectionOff(const Wow64RedirectionOff&) = delete;
    Wow64RedirectionOff& operator=(const Wow64RedirectionOff&) = delete;
};

// Views of file mappings, SIDs from AllocateAndInitializeSid, process-heap blocks.
struct MappedViewTraits {
    using Type = void*;
    static Type invalid() { return nullptr; }
    static bool valid(Type p) { return p != nullptr; }
    // UnmapViewOfFile takes the view's base address, so the owner must hold the exact pointer that
    // MapViewOfFile returned.
    static void close(Type p) { UnmapViewOfFile(p); }
};
struct SidTraits {
    using Type = PSID;
    static Type invalid() { return nullptr; }
    static bool valid(Type p) { return p != nullptr; }
    static void close(Type p) { FreeSid(p); }
};
struct HeapMemoryTraits {
    using Type = void*;
    static Type invalid() { return nullptr; }
    static bool valid(Type p) { return p != nullptr; }
    // Blocks must come from the process heap, because close frees them there with no flags.
    static void close(Type p) { HeapFree(GetProcessHeap(), 0, p); }
};
using UniqueMappedView = UniqueResource<MappedViewTraits>;
using UniqueSid = UniqueResource<SidTraits>;
using UniqueHeapMemory = UniqueResource<HeapMemoryTraits>;

// Certificate stores are closed with the force flag, so contexts still held
// elsewhere do not keep a store open.
struct CertStoreTraits {
    using Type = HCERTSTORE;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h)
    {
        // CertCloseStore is looked up in crypt32 through SYSTEM_FUNCTION at close time. If the
        // lookup yields no function, close does nothing.
        if (const auto closeStore = SYSTEM_FUNCTION(crypt32, CertCloseStore))
            closeStore(h, CERT_CLOSE_STORE_FORCE_FLAG);
    }
};
struct CertContextTraits {
    using Type = PCCERT_CONTEXT;
    static Type invalid() { return nullptr; }
    static bool valid(Type h) { return h != nullptr; }
    static void close(Type h)
    {
        if (const auto freeContext = SYSTEM_FUNCTION(crypt32, CertFreeCertificateContext)) freeContext(h);
    }
};
using UniqueCertStore = UniqueResource<CertStoreTraits>;
using UniqueCertContext = UniqueResource<CertContextTraits>;
