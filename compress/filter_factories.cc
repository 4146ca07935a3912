// Factories of the converter, Copy and BCJ2 records (declared in
// coder_factories.h).
#include "compress/bcj2/bcj2_decoder.h"
#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"
#include "compress/branch/branch_filter.h"
#include "compress/coder_factories.h"
#include "compress/copy/pass_through_coder.h"
#include "compress/delta/delta_filter.h"

namespace {

// Each overload converts through the interface it names, so the IUnknown handed out belongs to
// that base; callers cast first to choose it.
IUnknown *AsUnknown(IBufferFilter *filter) { return filter; }
IUnknown *AsUnknown(IStreamCoder *coder) { return coder; }
IUnknown *AsUnknown(IMultiStreamCoder *coder) { return coder; }

}  // namespace

// Made as a multi-stream coder, unlike the single-stream converters below.
IUnknown *MakeBcj2Decoder() { return AsUnknown(static_cast<IMultiStreamCoder *>(new CBcj2Decoder)); }
IUnknown *MakeBcjDecoder() { return AsUnknown(static_cast<IBufferFilter *>(new CBcjFilter(false))); }
// The second argument is the direction: false in each Decoder factory, true in each Encoder
// factory, with the converter function shared.
IUnknown *MakePpcDecoder() { return AsUnknown(new CBranchFilter(PpcConvert, false)); }
IUnknown *MakePpcEncoder() { return AsUnknown(new CBranchFilter(PpcConvert, true)); }
IUnknown *MakeIa64Decoder() { return AsUnknown(new CBranchFilter(Ia64Convert, false)); }
IUnknown *MakeIa64Encoder() { return AsUnknown(new CBranchFilter(Ia64Convert, true)); }
IUnknown *MakeArmDecoder() { return AsUnknown(new CBranchFilter(ArmConvert, false)); }
IUnknown *MakeArmEncoder() { return AsUnknown(new CBranchFilter(ArmConvert, true)); }
IUnknown *MakeArmThumbDecoder() { return AsUnknown(new CBranchFilter(ArmThumbConvert, false)); }
IUnknown *MakeArmThumbEncoder() { return AsUnknown(new CBranchFilter(ArmThumbConvert, true)); }
IUnknown *MakeSparcDecoder() { return AsUnknown(new CBranchFilter(SparcConvert, false)); }
IUnknown *MakeSparcEncoder() { return AsUnknown(new CBranchFilter(SparcConvert, true)); }
// Copy is already a stream coder, so it goes out as one rather than as a buffer filter.
IUnknown *MakeCopyCoder() { return AsUnknown(static_cast<IStreamCoder *>(new CPassThroughCoder)); }
// Delta comes as a decoder only; its distance stays 1 until SetDecoderProps reads the property
// byte.
IUnknown *MakeDeltaDecoder() { return AsUnknown(static_cast<IBufferFilter *>(new CDeltaFilter(false))); }
