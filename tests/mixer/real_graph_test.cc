// The mixer with real coders in the shapes of real 7z folders: LZMA2 then
// x86, LZMA then Delta, and BCJ2 fed by three LZMA coders and a packed
// stream, with damaged data, a user abort, data after the end and reuse.
#include <gtest/gtest.h>

#include <random>

#include "compress/bcj2/bcj2_encoder.h"
#include "compress/codec_table.h"
#include "compress/mixer/coder_mixer.h"
#include "mixer/fake_coder.h"
#include "mixer/graph_builder.h"
#include "mixer/lzma_test_codec.h"

namespace {

// Compressible bytes that look like x86 code to the branch converters:
// many CALL/JMP/Jcc opcodes with near targets between plain bytes.
std::string X86Like(size_t size, unsigned seed) {
  // The same seed always yields the same bytes, so packed and expected data match across runs.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    // Out of ten kinds, 0 to 2 emit a five-byte group and 3 emits a six-byte group. The rest emit
    // a single byte from kCommon.
    const unsigned kind = rng() % 10;
    if (kind < 3) {
      s.push_back(kind == 0 ? (char)0xE9 : (char)0xE8);
      // The target lies in [-0x10000, 0x10000) and is stored little-endian over the next four
      // bytes.
      const Int32 target = (Int32)(rng() % 0x20000) - 0x10000;
      for (int i = 0; i < 4; i++)
        s.push_back((char)(target >> (8 * i)));
    } else if (kind == 3) {
      s.push_back((char)0x0F);
      s.push_back((char)(0x80 + rng() % 16));
      for (int i = 0; i < 4; i++)
        s.push_back((char)(i < 2 ? rng() : 0));
    } else {
      static const char kCommon[] = {0x48, (char)0x89, (char)0x8B, 0x24, 0x00, 0x10, (char)0xC3, 0x55, 0x5D};
      s.push_back(kCommon[rng() % sizeof kCommon]);
    }
  }
  // The last group can overshoot `size`, and this cuts it back.
  s.resize(size);
  return s;
}

// Coders come from the codec registry, as the folder decoder gets them.
const CCodecRegistry &Registry() {
  // A function-local static, built once on first use and shared by every test.
  static const CCodecRegistry registry = [] {
    CCodecRegistry r{};
    RegisterCodecs(&r);
    return r;
  }();
  return registry;
}

constexpr UInt64 kMethodLzma = 0x030101, kMethodLzma2 = 0x21, kMethodBcj = 0x03030103, kMethodDelta = 0x03,
                  kMethodBcj2 = 0x0303011B, kMethodCopy = 0x00;

// Builds a coder from the registry. Props reach it only if the coder, or else the multi-coder,
// answers IDecoderPropsSink; other coders ignore `props`.
CNewCoder Coder(UInt64 method, const std::vector<Byte> &props = {}) {
  CNewCoder c;
  EXPECT_EQ(Registry().MakeCoder(method, false, &c), S_OK);
  CRef<IDecoderPropsSink> sink;
  sink.QueryFrom(c.Coder ? (IUnknown *)c.Coder.Get() : (IUnknown *)c.MultiCoder.Get());
  if (sink) {
    EXPECT_EQ(sink->SetDecoderProps(props.data(), (UInt32)props.size()), S_OK);
  }
  return c;
}

CNewCoder LzmaCoder(LzmaKind kind, const std::vector<Byte> &props) {
  return Coder(kind == LzmaKind::kLzma ? kMethodLzma : kMethodLzma2, props);
}

// One folder: graph, coders, the packed streams and the sizes of every
// coder's streams.
struct Folder {
  CCoderGraph graph;
  std::vector<std::string> packed;            // in packed-stream order
  // Decode indexes this list and `outSizes` by graph coder index, so both need one entry for each
  // coder in the graph.
  std::vector<std::vector<UInt64>> inSizes;   // per coder, per stream
  std::vector<UInt64> outSizes;               // per coder
  std::string expected;
};

// The `coders` list must follow graph coder order, because each AddGraphCoder call takes the next
// index.
CRef<CCoderMixer> BuildMixer(Folder &folder, std::vector<CNewCoder> coders) {
  EXPECT_TRUE(CheckGraph(folder.graph));
  CRef<CCoderMixer> mixer(new CCoderMixer);
  EXPECT_EQ(mixer->SetGraph(folder.graph), S_OK);
  for (const CNewCoder &c : coders)
    mixer->AddGraphCoder(c);
  return mixer;
}

struct Outcome {
  HRESULT result;
  std::string output;
  bool dataAfterEnd;
};

Outcome Decode(CCoderMixer &mixer, const Folder &folder, bool finish, bool useFirst,
               IRatioProgress *progress = nullptr) {
  // The pipes are reset first so one mixer can decode several folders in turn.
  EXPECT_EQ(mixer.ResetPipes(), S_OK);
  for (UInt32 c = 0; c < folder.graph.Coders.Size(); c++) {
    // These point into `folder.inSizes`, which outlives the Code call below.
    std::vector<const UInt64 *> given;
    for (const UInt64 &size : folder.inSizes[c])
      given.push_back(&size);
    CRef<IFinishModeSink> finishSink;
    finishSink.QueryFrom(mixer.GetGraphCoder(c).CoderObject());
    // Only coders that answer IFinishModeSink get told about exact finishing. The flag also goes
    // to the mixer through SetCoderSizes.
    if (finishSink)
      finishSink->SetExactFinish(finish);
    mixer.SetCoderSizes(c, &folder.outSizes[c], given.data(), finish);
  }
  mixer.ChooseMainCoder(useFirst);
  // The CRefs keep the readers alive; Code gets only the raw pointers.
  std::vector<CRef<IByteReader>> readers;
  std::vector<IByteReader *> readerPtrs;
  for (const std::string &p : folder.packed) {
    readers.emplace_back(new CFakeReader(p, {}));
    readerPtrs.push_back(readers.back().Get());
  }
  CRef<CFakeWriter> sink(new CFakeWriter);
  IByteWriter *sinkPtr = sink.Get();
  Outcome outcome{E_FAIL, {}, false};
  outcome.result = mixer.Code(readerPtrs.data(), &sinkPtr, progress, &outcome.dataAfterEnd);
  outcome.output = sink->bytes;
  return outcome;
}

// x86 (coder 0) behind LZMA2 (coder 1).
Folder Lzma2ThenX86(const std::string &data, PackedStream *packed) {
  *packed = LzmaPack(data, LzmaKind::kLzma2, LZMA_FILTER_X86);
  Folder f;
  f.graph = FilterBehindDecoder();
  f.packed = {packed->data};
  // The filter reads what the decoder writes, data.size() bytes. The decoder reads the packed
  // bytes. Both outputs are data.size() bytes long.
  f.inSizes = {{data.size()}, {packed->data.size()}};
  f.outSizes = {data.size(), data.size()};
  f.expected = data;
  return f;
}

TEST(RealGraph, Lzma2ThenX86) {
  const std::string data = X86Like(1 << 20, 1);
  PackedStream packed;
  Folder f = Lzma2ThenX86(data, &packed);
  CRef<CCoderMixer> mixer =
      BuildMixer(f, {Coder(kMethodBcj), LzmaCoder(LzmaKind::kLzma2, packed.props)});
  const Outcome got = Decode(*mixer, f, true, false);
  EXPECT_EQ(got.result, S_OK);
  EXPECT_FALSE(got.dataAfterEnd);
  EXPECT_TRUE(got.output == f.expected);
  // With useFirst false, the decoder (coder 1) is expected as the main coder.
  EXPECT_EQ(mixer->MainCoder(), 1u);
  // Bond 0, which links the two coders, is expected to have carried the whole unpacked size.
  EXPECT_EQ(mixer->GetBondTotal(0), data.size());
}

TEST(RealGraph, LzmaThenDelta) {
  const std::string data = X86Like(1 << 19, 2);
  const PackedStream packed = LzmaPack(data, LzmaKind::kLzma, LZMA_FILTER_DELTA, 4);
  Folder f;
  f.graph = FilterBehindDecoder();
  f.packed = {packed.data};
  f.inSizes = {{data.size()}, {packed.data.size()}};
  f.outSizes = {data.size(), data.size()};
  // The prop byte is the distance of 4 given to LzmaPack, minus one.
  const std::vector<Byte> distanceProp{4 - 1};
  CRef<CCoderMixer> mixer =
      BuildMixer(f, {Coder(kMethodDelta, distanceProp), LzmaCoder(LzmaKind::kLzma, packed.props)});
  const Outcome got = Decode(*mixer, f, true, false);
  EXPECT_EQ(got.result, S_OK);
  EXPECT_TRUE(got.output == data);
}

// BCJ2 (coder 0) with LZMA coders for its main, call and jump streams and
// its range-coder stream packed as is.
struct Bcj2Folder {
  Folder folder;
  std::vector<std::vector<Byte>> props;
};

Bcj2Folder MakeBcj2Folder(const std::string &data) {
  CBcj2Encoder encoder;
  // The encoder splits the data into four streams. Streams 0 to 2 are LZMA-packed below, and
  // stream 3 is stored as is.
  encoder.Encode(reinterpret_cast<const uint8_t *>(data.data()), (uint32_t)data.size(), data.size());
  encoder.Finish();
  Bcj2Folder b;
  Folder &f = b.folder;
  f.graph = Bcj2WithThreeDecoders();  // packed streams: LZMA 1, LZMA 2, LZMA 3, range coder
  std::vector<UInt64> bcj2Sizes;
  for (int s = 0; s < 3; s++) {
    const std::string stream(encoder.streams[s].begin(), encoder.streams[s].end());
    const PackedStream packed = LzmaPack(stream, LzmaKind::kLzma);
    f.packed.push_back(packed.data);
    b.props.push_back(packed.props);
    bcj2Sizes.push_back(stream.size());
  }
  f.packed.push_back(std::string(encoder.streams[3].begin(), encoder.streams[3].end()));
  bcj2Sizes.push_back(encoder.streams[3].size());
  // BCJ2 takes four inputs, its unpacked streams. Each LZMA coder takes one, its packed size. Each
  // LZMA coder's output size is the size of the stream BCJ2 reads from it.
  f.inSizes = {bcj2Sizes, {f.packed[0].size()}, {f.packed[1].size()}, {f.packed[2].size()}};
  f.outSizes = {data.size(), bcj2Sizes[0], bcj2Sizes[1], bcj2Sizes[2]};
  f.expected = data;
  return b;
}

CRef<CCoderMixer> Bcj2Mixer(Bcj2Folder &b) {
  return BuildMixer(b.folder, {Coder(kMethodBcj2), LzmaCoder(LzmaKind::kLzma, b.props[0]),
                               LzmaCoder(LzmaKind::kLzma, b.props[1]), LzmaCoder(LzmaKind::kLzma, b.props[2])});
}

TEST(RealGraph, Bcj2WithThreeLzmaCoders) {
  Bcj2Folder b = MakeBcj2Folder(X86Like(1 << 20, 3));
  CRef<CCoderMixer> mixer = Bcj2Mixer(b);
  const Outcome got = Decode(*mixer, b.folder, true, false);
  EXPECT_EQ(got.result, S_OK);
  EXPECT_FALSE(got.dataAfterEnd);
  EXPECT_TRUE(got.output == b.folder.expected);
  // BCJ2 is the main coder, and each of the three LZMA coders runs in its own thread.
  EXPECT_EQ(mixer->MainCoder(), 0u);
  for (UInt32 i = 1; i < 4; i++)
    EXPECT_TRUE(mixer->GetGraphCoder(i).Thread.IsCreated());
}

TEST(RealGraph, DamagedLzmaInsideBcj2GivesDataErrorWithoutHanging) {
  struct Damage {
    const char *name;
    int stream;  // which LZMA stream
    bool truncate;
  };
  const Damage damages[] = {{"main truncated", 0, true}, {"call stream header", 1, false},
                            {"main stream header", 0, false}, {"jump truncated", 2, true}};
  for (const Damage &d : damages) {
    Bcj2Folder b = MakeBcj2Folder(X86Like(1 << 19, 4));
    // Packed stream s feeds LZMA coder s + 1, since coder 0 is BCJ2; hence the `+ 1` when sizes
    // are updated.
    std::string &packed = b.folder.packed[(size_t)d.stream];
    if (d.truncate)
      packed.resize(packed.size() / 2);
    else
      packed[0] = (char)0xFF;  // an LZMA stream starts with a zero byte
    // Keeps that coder's declared input size equal to the bytes its reader now holds.
    b.folder.inSizes[(size_t)d.stream + 1][0] = packed.size();
    CRef<CCoderMixer> mixer = Bcj2Mixer(b);
    // S_FALSE is the data-error result here. Decode must also return at all, with the other
    // threads stopped.
    EXPECT_EQ(Decode(*mixer, b.folder, true, false).result, S_FALSE) << d.name;
  }
}

// Returns `result` from the first report on.
class CAbortingProgress : public IRatioProgress {
 public:
  // Every ReportSizes call answers E_ABORT, so the first report stops the decode.
  COMPONENT_ANSWERS(IRatioProgress)
  HRESULT ReportSizes(const UInt64 *, const UInt64 *) override { return E_ABORT; }
};

TEST(RealGraph, AbortFromProgressWinsOverTheDataErrorItProvokes) {
  const std::string data = X86Like(1 << 20, 5);
  PackedStream packed;
  Folder f = Lzma2ThenX86(data, &packed);
  CRef<CCoderMixer> mixer =
      BuildMixer(f, {Coder(kMethodBcj), LzmaCoder(LzmaKind::kLzma2, packed.props)});
  CRef<CAbortingProgress> progress(new CAbortingProgress);
  const Outcome got = Decode(*mixer, f, true, false, progress);
  // E_ABORT wins the merge even though stopping early cuts the filter's input short.
  EXPECT_EQ(got.result, E_ABORT);
  EXPECT_LT(got.output.size(), data.size());  // the filter saw its input end early
}

TEST(RealGraph, PackedInputLeftUnreadWithFinishModeIsDataAfterEnd) {
  // Copy stops at its output size and leaves the rest: the mixer must tell.
  // LZMA checks its input size itself when it must finish exactly.
  struct Case {
    const char *name;
    bool lzma, finish;
    HRESULT result;
    bool dataAfterEnd;
  };
  // Each packed stream has 100 extra bytes. Copy stops at its output size and leaves them, and
  // only finish mode turns that into dataAfterEnd. LZMA with finish mode fails with S_FALSE on its
  // own.
  const Case cases[] = {{"copy, finish", false, true, S_OK, true},
                        {"copy, no finish", false, false, S_OK, false},
                        {"lzma, finish", true, true, S_FALSE, false},
                        {"lzma, no finish", true, false, S_OK, false}};
  const std::string data = X86Like(200000, 6);
  const PackedStream packed = LzmaPack(data, LzmaKind::kLzma);
  for (const Case &c : cases) {
    Folder f;
    f.graph = MakeGraph({1}, {}, {0}, 0);
    // The declared input size below includes the 100 trailing bytes.
    f.packed = {(c.lzma ? packed.data : data) + std::string(100, 'x')};
    f.inSizes = {{f.packed[0].size()}};
    f.outSizes = {data.size()};
    CRef<CCoderMixer> mixer =
        BuildMixer(f, {c.lzma ? LzmaCoder(LzmaKind::kLzma, packed.props) : Coder(kMethodCopy)});
    const Outcome got = Decode(*mixer, f, c.finish, false);
    EXPECT_EQ(got.result, c.result) << c.name;
    EXPECT_EQ(got.dataAfterEnd, c.dataAfterEnd) << c.name;
    if (c.result == S_OK) {
      EXPECT_TRUE(got.output == data) << c.name;
    }
  }
}

TEST(RealGraph, OneMixerDecodesSeveralFoldersInARow) {
  PackedStream packed;
  std::vector<Folder> folders;
  std::vector<std::vector<Byte>> props;
  for (unsigned i = 0; i < 5; i++) {
    // The folders hold 100000 to 500000 bytes, from seeds 10 to 14.
    folders.push_back(Lzma2ThenX86(X86Like(100000 + i * 100000, 10 + i), &packed));
    props.push_back(packed.props);
  }
  // The coders are built once, with the first folder's props, and reused for all five folders.
  CRef<CCoderMixer> mixer =
      BuildMixer(folders[0], {Coder(kMethodBcj), LzmaCoder(LzmaKind::kLzma2, props[0])});
  for (size_t i = 0; i < folders.size(); i++) {
    const bool useFirst = i % 2 == 1;  // the filter is the main coder on odd runs
    // Even runs use the decoder as main coder with exact finish. Odd runs use the filter as main
    // coder without finish.
    const Outcome got = Decode(*mixer, folders[i], !useFirst, useFirst);
    EXPECT_EQ(got.result, S_OK) << i;
    EXPECT_TRUE(got.output == folders[i].expected) << i;
    EXPECT_EQ(mixer->MainCoder(), useFirst ? 0u : 1u);
  }
}

}  // namespace
