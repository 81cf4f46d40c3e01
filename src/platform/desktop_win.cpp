#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <shellapi.h>

#include "platform/desktop.h"
#include "platform/win32.h"

namespace platform {

// The shell hands the address to the default browser; the call returns once it has.
base::Error OpenInBrowser(const std::string& url) {
  // The shell may start its handler through COM, which wants the thread to be set up for it.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  const std::wstring wideURL = Wide(url);
  info.lpVerb = L"open";
  info.lpFile = wideURL.c_str();
  info.nShow = SW_SHOWNORMAL;
  const bool opened = ::ShellExecuteExW(&info);
  const DWORD code = ::GetLastError();
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (opened) return base::Error();
  return base::Error::New("ShellExecute: " + ErrorText(code));
}

}  // namespace platform
