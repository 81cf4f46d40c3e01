// The Windows Imaging Component: the decoder the file's content calls for, its frames converted to 32-bit
// BGRA, then from their embedded colour profile to sRGB, and handed on a band of rows at a time.
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/system_image.h"
#include "platform/win32.h"

namespace platform {

namespace {

// One reference to a COM object, released when the object goes.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (object_) object_->Release();
  }
  T** Out() { return &object_; }
  void Reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }
  T* operator->() const { return object_; }
  T* Get() const { return object_; }

 private:
  T* object_ = nullptr;
};

// COM on the calling thread for the length of one decoding; a thread already set up keeps its model.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }

 private:
  HRESULT result_;
};

base::Error Failure(const char* step, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
  return base::Error::New(std::string(step) + ": " + ErrorText(static_cast<DWORD>(result)) + " (" + code + ")");
}

// A small unsigned number of the image's metadata, or fallback when it has none.
int MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, int fallback) {
  if (!reader) return fallback;
  PROPVARIANT value;
  ::PropVariantInit(&value);
  int number = fallback;
  if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
    if (value.vt == VT_UI2) number = value.uiVal;
    if (value.vt == VT_UI1) number = value.bVal;
  }
  ::PropVariantClear(&value);
  return number;
}

// A GIF's frame lies at its place on the logical screen; other formats' frame is the picture.
FrameLayout LayoutOf(IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame, UINT width, UINT height) {
  FrameLayout layout{static_cast<int>(width), static_cast<int>(height), 0, 0,
                     static_cast<int>(width), static_cast<int>(height)};
  GUID container{};
  if (FAILED(decoder->GetContainerFormat(&container)) || container != GUID_ContainerFormatGif) return layout;
  ComRef<IWICMetadataQueryReader> screen;
  ComRef<IWICMetadataQueryReader> place;
  if (FAILED(decoder->GetMetadataQueryReader(screen.Out()))) return layout;
  (void)frame->GetMetadataQueryReader(place.Out());  // without it the frame sits at the corner
  layout.CanvasWidth = MetadataNumber(screen.Get(), L"/logscrdesc/Width", layout.Width);
  layout.CanvasHeight = MetadataNumber(screen.Get(), L"/logscrdesc/Height", layout.Height);
  layout.Left = MetadataNumber(place.Get(), L"/imgdesc/Left", 0);
  layout.Top = MetadataNumber(place.Get(), L"/imgdesc/Top", 0);
  layout.Disposal = MetadataNumber(place.Get(), L"/grctlext/Disposal", 0);
  return layout;
}

// Bands of rows up to 16 MB, at least one row.
constexpr std::size_t kBandBytes = 16u << 20;

base::Error CopyRows(IWICBitmapSource* source, UINT width, UINT height, FrameReceiver& receiver) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const UINT band = static_cast<UINT>(std::clamp<std::size_t>(kBandBytes / stride, 1, height));
  std::vector<uint8_t> pixels(stride * band);
  for (UINT y = 0; y < height; y += band) {
    const UINT rows = std::min(band, height - y);
    const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
    if (const HRESULT result =
            source->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(stride * rows), pixels.data());
        FAILED(result)) {
      return Failure("decode", result);
    }
    for (UINT row = 0; row < rows; ++row) {
      uint8_t* pixel = &pixels[stride * row];
      for (UINT x = 0; x < width; ++x, pixel += 4) std::swap(pixel[0], pixel[2]);
      receiver.Row(&pixels[stride * row]);
    }
  }
  return {};
}

// The frame's embedded ICC profile, null when it has none (or says sRGB by an EXIF colour space).
base::Error ProfileOf(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, ComRef<IWICColorContext>& profile) {
  UINT count = 0;
  if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) return {};
  if (const HRESULT result = factory->CreateColorContext(profile.Out()); FAILED(result)) {
    return Failure("colour profile", result);
  }
  IWICColorContext* contexts[] = {profile.Get()};
  WICColorContextType type = WICColorContextUninitialized;
  if (FAILED(frame->GetColorContexts(1, contexts, &count)) || FAILED(profile->GetType(&type)) ||
      type != WICColorContextProfile) {
    profile.Reset();
  }
  return {};
}

// The frame as 32-bit BGRA in sRGB: converted from its profile where the component can convert; a profile
// it cannot use leaves the colours as they are.
base::Error SRGBSource(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, ComRef<IWICFormatConverter>& bgra,
                       ComRef<IWICColorTransform>& srgb) {
  HRESULT result = factory->CreateFormatConverter(bgra.Out());
  if (SUCCEEDED(result)) {
    result = bgra->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom);
  }
  if (FAILED(result)) return Failure("convert", result);
  ComRef<IWICColorContext> profile;
  if (base::Error err = ProfileOf(factory, frame, profile)) return err;
  if (!profile.Get()) return {};
  ComRef<IWICColorContext> target;
  result = factory->CreateColorContext(target.Out());
  if (SUCCEEDED(result)) result = target->InitializeFromExifColorSpace(1);  // 1: sRGB
  if (SUCCEEDED(result)) result = factory->CreateColorTransformer(srgb.Out());
  if (SUCCEEDED(result)) {
    result = srgb->Initialize(bgra.Get(), profile.Get(), target.Get(), GUID_WICPixelFormat32bppBGRA);
  }
  if (FAILED(result)) srgb.Reset();
  return {};
}

base::Error DecodeFrame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder, UINT index, FrameReceiver& receiver) {
  ComRef<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  HRESULT result = decoder->GetFrame(index, frame.Out());
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  if (FAILED(result)) return Failure("frame", result);
  if (base::Error err = receiver.Begin(LayoutOf(decoder, frame.Get(), width, height))) return err;
  ComRef<IWICFormatConverter> bgra;
  ComRef<IWICColorTransform> srgb;
  if (base::Error err = SRGBSource(factory, frame.Get(), bgra, srgb)) return err;
  IWICBitmapSource* source = srgb.Get() ? static_cast<IWICBitmapSource*>(srgb.Get()) : bgra.Get();
  return CopyRows(source, width, height, receiver);
}

}  // namespace

base::Error DecodeFrames(std::string_view bytes, int lastFrame, FrameReceiver& receiver) {
  ComApartment com;
  ComRef<IWICImagingFactory> factory;
  if (const HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()));
      FAILED(result)) {
    return Failure("imaging component", result);
  }
  ComRef<IWICStream> stream;
  HRESULT result = factory->CreateStream(stream.Out());
  if (SUCCEEDED(result)) {
    result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()));
  }
  if (FAILED(result)) return Failure("read", result);
  ComRef<IWICBitmapDecoder> decoder;
  if (result = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out());
      FAILED(result)) {
    return Failure("open", result);
  }
  UINT count = 0;
  if (result = decoder->GetFrameCount(&count); FAILED(result) || count == 0) return Failure("frame", result);
  const UINT last = std::min(count - 1, static_cast<UINT>(std::max(lastFrame, 0)));
  for (UINT index = 0; index <= last; ++index) {
    if (base::Error err = DecodeFrame(factory.Get(), decoder.Get(), index, receiver)) return err;
  }
  return {};
}

}  // namespace platform
