// TUUEncode: what it writes is read by uudecode (sharutils) and uudeview, and
// by TUUDecode, also split into volumes and with the alphabet table.
#include "archive/formats/uue/uuencode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/formats/uue/uudecode.h"
#include "archive/formats/uue/uue_format.h"
#include "framework/core/sysutils.h"
#include "tests/support/testsupport.h"

using morvtest::Join;

namespace {

using Bytes = std::vector<uint8_t>;

// Quotes the host form of a path in single quotes so it can be placed in the shell command lines
// given to the peers.
std::string Q(const std::string& S) { return "'" + morvtest::HostPath(S) + "'"; }

// Splits output into lines at '\n' and drops every '\r', so CRLF and LF output compare alike; for
// example "a\r\nb\n" gives {"a","b"}. A final line without a newline is kept, but a trailing
// newline adds no empty line.
std::vector<std::string> Lines(const Bytes& D) {
  std::vector<std::string> L;
  std::string Cur;
  for (uint8_t C : D) {
    if (C == '\n') {
      L.push_back(Cur);
      Cur.clear();
    } else if (C != '\r') {
      Cur += char(C);
    }
  }
  if (!Cur.empty()) L.push_back(Cur);
  return L;
}

// Each test gets its own temporary Root from SetUp; Ends counts the OnEnd calls made during
// Encode.
class UUEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override { Root = morvtest::TempDir(); }

  // Encodes Data (stored as Name) into Out; returns the codes reported.
  std::vector<int> Encode(const Bytes& Data, const std::string& Name, const std::string& Out, bool XX,
                          int KBytes = 0, bool Table = false) {
    // The input is written under Name, which is what the header's begin line is expected to carry.
    const std::string In = Join(Root, Name);
    morvtest::WriteFile(In, Data);
    std::vector<int> Codes;
    TUUEncode E(nullptr);
    // Errors are collected rather than failed on, so callers can assert that the list is empty; an
    // exception out of Compress adds -1 to it.
    E.OnError = [&](TObject*, const std::string&, const std::string&, const std::string&, int Code) {
      Codes.push_back(Code);
    };
    // OnEnd must name exactly the output file and report success.
    E.OnEnd = [&](TObject*, const std::string& FN, bool Pass) {
      EXPECT_EQ(FN, Out);
      EXPECT_TRUE(Pass);
      ++Ends;
    };
    E.SetArchiveFile(In);
    EXPECT_EQ(E.ArchiveFile(), In);
    E.SetCompressMethod(XX ? TCompressMethod::cmXXEncode : TCompressMethod::cmUUEncode);
    E.SetOutFilename(Out);
    // KBytes 0 is the single-file case, whose closing line is the byte count; 1 splits into
    // one-kilobyte volumes.
    E.KBytesPerVolume = KBytes;
    E.WriteTableToFile = Table;
    try {
      // Each call encodes one file, so 1 is expected.
      EXPECT_EQ(E.Compress(), 1);
    } catch (const E_RAISE&) {
      Codes.push_back(-1);
    }
    // The archive type reads atUue for both the uuencode and the xxencode method.
    EXPECT_EQ(E.ArcType(), atUue);
    return Codes;
  }

  // What TUUDecode makes of File, in Dir.
  Bytes Decode(const std::string& File, const std::string& Dir, const std::string& Name) {
    TUUDecode D(nullptr);
    D.SetArchiveFile(File);
    D.SetExtractDir(Dir);
    // Overwrites are not confirmed, so a decode into an existing directory runs without a prompt.
    D.ConfirmOverwrites = false;
    bool Pass = false;
    D.OnEnd = [&Pass](TObject*, const std::string&, bool P) { Pass = P; };
    // Answering Cancel = false lets the decoder go on to each following volume when it is given
    // only the first one.
    D.OnNextVolume = [](TObject*, std::string&, const std::string&, bool, bool& Cancel) { Cancel = false; };
    EXPECT_EQ(D.Extract(), 1);
    EXPECT_TRUE(Pass);
    // The decoded file is looked up under the name from the begin line.
    return morvtest::ReadFile(Join(Dir, Name));
  }

  Bytes Peer(const std::string& Command, const std::string& Result) {
    std::string Log;
    // A nonzero exit fails with the peer's log, but Result is still read so the comparison that
    // follows reports too.
    EXPECT_EQ(morvtest::RunPeer(Command, &Log), 0) << Log;
    return morvtest::ReadFile(Result);
  }

  std::string Root;
  int Ends = 0;
};

// The layout of small files, and every size around the 45-byte line read
// back byte-exact by uudecode, uudeview and our decoder.
TEST_F(UUEncodeTest, UuencodeReadByPeers) {
  // Absent peers are recorded, and their checks are passed over; our decoder is checked
  // regardless.
  morvtest::TMissingPeers Missing;
  const bool HaveUudecode = Missing.Have("uudecode"), HaveUudeview = Missing.Have("uudeview");
  // 0 gives no data lines, 44, 45 and 46 lie around one full 45-byte line, and 300000 spans many
  // lines.
  for (size_t Size : {size_t(0), size_t(1), size_t(44), size_t(45), size_t(46), size_t(300000)}) {
    SCOPED_TRACE(Size);
    // Seeding with Size + 1 gives each size different data that is the same on every run.
    const Bytes Data = morvtest::RandomData(Size, uint32_t(Size) + 1);
    const std::string Out = Join(Root, "u" + std::to_string(Size) + ".uue");
    EXPECT_TRUE(Encode(Data, "data.bin", Out, false).empty());
    const std::vector<std::string> L = Lines(morvtest::ReadFile(Out));
    // Six lines is the minimum: banner, blank line, begin line, terminator, "end" and the byte
    // count, which is exactly what size 0 produces.
    ASSERT_GE(L.size(), 6u);
    // rfind at position 0 returning 0 checks that the line starts with the banner.
    EXPECT_EQ(L[0].rfind("UUEncode 2.5213 (", 0), 0u);
    EXPECT_EQ(L[1], "");
    EXPECT_EQ(L[2], "begin 644 data.bin");
    EXPECT_EQ(L[L.size() - 3], "`");
    EXPECT_EQ(L[L.size() - 2], "end");
    EXPECT_EQ(L.back(), std::to_string(Size) + " bytes");
    if (Size == 0) {
      EXPECT_EQ(L.size(), 6u);
    }
    if (Size == 45) {
      // Full line: 45 bytes are 15 groups of 4 characters, which is 60, plus the length character
      // 'M' (32 + 45) makes 61.
      EXPECT_EQ(L[3].size(), 61u);
      EXPECT_EQ(L[3][0], 'M');
      EXPECT_EQ(L[4], "`");
    }
    if (Size == 46) {
      EXPECT_EQ(L[3].size(), 61u);
      EXPECT_EQ(L[4].size(), 5u);
      // The 46th byte makes a second line with '!' (32 + 1) followed by one 4-character group, 5
      // characters in all.
      EXPECT_EQ(L[4][0], '!');
    }
    EXPECT_EQ(Decode(Out, Join(Root, "our" + std::to_string(Size)), "data.bin"), Data);
    if (HaveUudecode) {
      EXPECT_EQ(Peer("uudecode -o " + Q(Join(Root, "peer.bin")) + " " + Q(Out), Join(Root, "peer.bin")), Data);
    }
    if (HaveUudeview) {
      const std::string Dir = Join(Root, "uv" + std::to_string(Size));
      ForceDirectories(Dir);
      EXPECT_EQ(Peer("uudeview -i -o -q -p " + Q(Dir) + " " + Q(Out), Join(Dir, "data.bin")), Data);
    }
  }
  // The test skips only after every available check has run, so absent peers show up as a skip
  // rather than a pass.
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// xxencode, plain and with the alphabet table, is read by uudeview and by
// our decoder.
TEST_F(UUEncodeTest, XxencodeReadByPeers) {
  morvtest::TMissingPeers Missing;
  const bool HaveUudeview = Missing.Have("uudeview");
  for (bool Table : {false, true}) {
    for (size_t Size : {size_t(0), size_t(2), size_t(45), size_t(100000)}) {
      SCOPED_TRACE(std::to_string(Size) + (Table ? " table" : ""));
      const Bytes Data = morvtest::RandomData(Size, uint32_t(Size) + 2);
      const std::string Tag = std::to_string(Size) + (Table ? "t" : "");
      const std::string Out = Join(Root, "x" + Tag + ".xxe");
      EXPECT_TRUE(Encode(Data, "x.dat", Out, true, 0, Table).empty());
      const std::vector<std::string> L = Lines(morvtest::ReadFile(Out));
      ASSERT_GE(L.size(), 6u);
      EXPECT_EQ(L[0].rfind("XXEncode 2.5213 (", 0), 0u);
      if (Table) {
        EXPECT_EQ(L[2], "table");
        // The 64-character alphabet is written over two lines after "table", so the two lines are
        // joined before comparing.
        EXPECT_EQ(L[3] + L[4], "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
      }
      // The xxencode terminator is '+', the alphabet's character for length 0.
      EXPECT_EQ(L[L.size() - 3], "+");
      EXPECT_EQ(Decode(Out, Join(Root, "our" + Tag), "x.dat"), Data);
      if (HaveUudeview) {
        const std::string Dir = Join(Root, "uv" + Tag);
        ForceDirectories(Dir);
        EXPECT_EQ(Peer("uudeview -i -o -q -p " + Q(Dir) + " " + Q(Out), Join(Dir, "x.dat")), Data);
      }
    }
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// One kilobyte per volume: 16 lines each, the first volume's header counted
// as three, the continuations data lines only. The volumes .UUE, .UU1 ...
// .U10 join again through our decoder, through uudecode reading them one
// after the other (uuencode only: it has no xxencode) and through uudeview
// given them in order.
TEST_F(UUEncodeTest, VolumesReadByPeers) {
  morvtest::TMissingPeers Missing;
  const bool HaveUudecode = Missing.Have("uudecode"), HaveUudeview = Missing.Have("uudeview");
  struct TCase {
    bool XX;
    size_t Size;
    int Volumes;
  };
  // 39 lines: 13 in the first volume, 16 in the second, 10 in the third; 185
  // lines reach the two-digit volume names.
  const TCase Cases[] = {{false, 45 * 39 - 10, 3}, {true, 45 * 39 - 10, 3}, {false, 45 * 185, 12},
                         {true, 45 * 185 - 1, 12}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Size) + (C.XX ? " xx" : " uu"));
    const Bytes Data = morvtest::RandomData(C.Size, uint32_t(C.Size) + (C.XX ? 7 : 3));
    const std::string Tag = std::to_string(C.Size) + (C.XX ? "x" : "u");
    const std::string Dir = Join(Root, "v" + Tag);
    ForceDirectories(Dir);
    const std::string Out = Join(Dir, C.XX ? "set.XXE" : "set.UUE");
    EXPECT_TRUE(Encode(Data, "joined.bin", Out, C.XX, 1).empty());
    std::vector<std::string> Names = {Out};
    for (int N = 1; N < C.Volumes; ++N) Names.push_back(UueVolumeName(Out, N, nvChangeExt));
    // The volume one past the last must not exist, which pins the volume count.
    EXPECT_FALSE(FileExists(UueVolumeName(Out, C.Volumes, nvChangeExt)));
    if (C.Volumes > 10) {
      // Names[10] is the eleventh volume, the first one with a two-digit extension.
      EXPECT_EQ(ExtractFileExt(Names[10]), C.XX ? ".X10" : ".U10");
    }
    // Length character of a full 45-byte line: 'M' in uuencode, and in xxencode the alphabet's
    // index 45, which is 'h'.
    const char Full = C.XX ? 'h' : 'M';
    for (size_t V = 0; V < Names.size(); ++V) {
      SCOPED_TRACE(Names[V]);
      const std::vector<std::string> L = Lines(morvtest::ReadFile(Names[V]));
      ASSERT_FALSE(L.empty());
      if (V == 0) {
        // The first volume's 16 lines include the banner, the blank line and the begin line.
        EXPECT_EQ(L.size(), 16u);
        EXPECT_EQ(L[2], "begin 644 joined.bin");
        continue;
      }
      // Nothing but whole data lines before the closing lines.
      const size_t Body = V + 1 < Names.size() ? L.size() : L.size() - 4;
      if (V + 1 < Names.size()) {
        EXPECT_EQ(L.size(), 16u);
      }
      for (size_t I = 0; I < Body; ++I) {
        // Every data line must be a full 61-character line, except the last one before the closing
        // lines, which may be short.
        EXPECT_TRUE((L[I].size() == 61 && L[I][0] == Full) || I + 1 == Body) << L[I];
      }
      // Continuation volumes begin directly with data and carry no header.
      EXPECT_EQ(L[0][0], Full);
    }
    const std::vector<std::string> Last = Lines(morvtest::ReadFile(Names.back()));
    ASSERT_GE(Last.size(), 4u);
    EXPECT_EQ(Last[Last.size() - 3], "end");
    // With 3 volumes this reads "encoded into 2 file(s)".
    EXPECT_EQ(Last.back(), "encoded into " + std::to_string(C.Volumes - 1) + " file(s)");

    // Only the first volume is given; OnNextVolume carries the decoder through the rest.
    EXPECT_EQ(Decode(Out, Join(Dir, "our"), "joined.bin"), Data);
    std::string Quoted;
    for (const std::string& N : Names) Quoted += " " + Q(N);
    if (HaveUudecode && !C.XX) {
      // cat feeds the volumes as one stream in order; only uuencode sets reach uudecode.
      EXPECT_EQ(Peer("cat" + Quoted + " | uudecode -o " + Q(Join(Dir, "peer.bin")), Join(Dir, "peer.bin")), Data);
    }
    if (HaveUudeview) {
      const std::string Into = Join(Dir, "uv");
      ForceDirectories(Into);
      EXPECT_EQ(Peer("uudeview -i -o -q -p " + Q(Into) + Quoted, Join(Into, "joined.bin")), Data);
    }
  }
  if (Missing.Any()) GTEST_SKIP() << Missing.Text();
}

// The output name: a name without an extension gets DefaultExt, "." clears
// it, and none raises 25243; an input without an extension keeps its name.
TEST_F(UUEncodeTest, OutputNameRules) {
  TUUEncode E(nullptr);
  EXPECT_EQ(E.CompressMethod(), TCompressMethod::cmUUEncode);
  EXPECT_EQ(E.DefaultExt(), ".UUE");
  E.SetOutFilename(Join(Root, "noext"));
  // A name without an extension gets DefaultExt appended.
  EXPECT_EQ(E.OutFilename(), Join(Root, "noext.UUE"));
  E.SetOutFilename(".");
  // "." clears the output name entirely.
  EXPECT_EQ(E.OutFilename(), "");

  const std::string In = Join(Root, "README");
  morvtest::WriteFile(In, "hello");
  E.SetArchiveFile(In);
  EXPECT_EQ(E.ArchiveFile(), In);
  // Setting another archive type is ignored: the type stays atUue and the archive file is
  // untouched.
  E.SetArcType(atZip);
  EXPECT_EQ(E.ArcType(), atUue);
  EXPECT_EQ(E.ArchiveFile(), In);
  std::vector<std::pair<int, std::string>> Errors;
  E.OnError = [&](TObject*, const std::string&, const std::string& Msg, const std::string&, int Code) {
    Errors.push_back({Code, Msg});
  };
  // With no output name, Compress reports 25243 with the message "OutFile" through OnError and
  // then raises E_RAISE.
  EXPECT_THROW(E.Compress(), E_RAISE);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], std::make_pair(25243, std::string("OutFile")));

  E.SetOutFilename(Join(Root, "readme"));
  EXPECT_EQ(E.Compress(), 1);
  const std::vector<std::string> L = Lines(morvtest::ReadFile(Join(Root, "readme.UUE")));
  ASSERT_GE(L.size(), 3u);
  // The output takes the name given for it, plus .UUE, while the begin line keeps the input's
  // name, README, unchanged.
  EXPECT_EQ(L[2], "begin 644 README");
}

// An existing output: OnFileExists may skip it (left as it was) or
// overwrite it.
TEST_F(UUEncodeTest, ExistingOutput) {
  const std::string In = Join(Root, "in.bin"), Out = Join(Root, "out.uue");
  morvtest::WriteFile(In, "data");
  for (TOverwriteMode Answer : {TOverwriteMode::omSkip, TOverwriteMode::omOverwrite}) {
    // "old" is rewritten on each pass so that the skip case has known content to compare against.
    morvtest::WriteFile(Out, "old");
    TUUEncode E(nullptr);
    int Asked = 0;
    E.OnFileExists = [&](TObject*, const std::string& FN, TDateTime, TOverwriteMode& Mode) {
      EXPECT_EQ(FN, Out);
      ++Asked;
      Mode = Answer;
    };
    E.SetArchiveFile(In);
    E.SetOutFilename(Out);
    // Skipping encodes nothing and returns 0; overwriting returns 1.
    EXPECT_EQ(E.Compress(), Answer == TOverwriteMode::omSkip ? 0 : 1);
    EXPECT_EQ(Asked, 1);
    const Bytes Got = morvtest::ReadFile(Out);
    // The old content survives exactly when the answer was omSkip.
    EXPECT_EQ(Got == Bytes({'o', 'l', 'd'}), Answer == TOverwriteMode::omSkip);
  }
}

}  // namespace
