/*
 * Implements CFakeExtraction: each call counts itself and records what it was given. RunExtraction
 * copies the payload files into the output folder, can remove or hold that folder, and returns the
 * preset outcome. The registries it creates are CFakeRegistry objects that keep liveRegistries up
 * to date, so a test can see whether the driver released them.
 */
#include "fake_extraction.h"

#include <windows.h>

#include "common/file_system.h"

namespace {

// Counts itself in the fake, so tests see that the driver releases it.
class CFakeRegistry : public IUnknown {
 public:
  // The constructor and destructor keep the shared counter equal to the number of registries
  // alive.
  explicit CFakeRegistry(int &live) : _live(live) { _live++; }
  ~CFakeRegistry() { _live--; }
  // Only the base interface is offered; any other id gets E_NOINTERFACE and a null out pointer.
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (!IsSameId(iid, kBaseInterfaceId))
      return E_NOINTERFACE;
    *out = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  COMPONENT_REFCOUNT

 private:
  int &_live;
};

}  // namespace

CFakeExtraction::~CFakeExtraction() {
  // Waits for the folder-holding thread so that it never outlives the fake.
  if (_holder.joinable())
    _holder.join();
}

IUnknown *CFakeExtraction::CreateFormatRegistry() {
  if (!registryAvailable)
    return nullptr;
  registriesCreated++;
  return new CFakeRegistry(liveRegistries);
}

HRESULT CFakeExtraction::LoadFormatRegistry(IUnknown *) {
  loadCalls++;
  return loadResult;
}

HRESULT CFakeExtraction::RunExtraction(IUnknown *registry, const WString &archive, const WString &output, bool progress,
                                       bool &corruptOut, WString &messageOut) {
  extractCalls++;
  archivePath.assign(archive.Ptr(), archive.Len());
  outputFolder.assign(output.Ptr(), output.Len());
  // Records whether the folder existed before any payload is copied into it.
  outputFolderExisted = GetFileAttributesW(outputFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
  showProgress = progress;
  for (const auto &item : payload)
    CopyFileW(item.second.c_str(), (outputFolder + L"\\" + item.first).c_str(), FALSE);
  if (removeOutputFolder)
    DeleteFolderTree(output);
  if (holdOutputFolderMs != 0) {
    // Without FILE_SHARE_DELETE the folder cannot be removed while held.
    const HANDLE folder = CreateFileW(outputFolder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const unsigned ms = holdOutputFolderMs;
    // The handle is closed on a separate thread after ms milliseconds, so RunExtraction returns
    // while the folder is still held.
    _holder = std::thread([folder, ms] {
      Sleep(ms);
      CloseHandle(folder);
    });
  }
  corruptOut = corrupt;
  messageOut = WString(message.c_str(), (UInt32)message.size());
  return result;
}
