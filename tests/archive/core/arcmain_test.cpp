#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/archive/core/arctest.h"
#include "tests/support/testsupport.h"

namespace {

// Value is given to SetftFileAttr; Any and Mask are what ftAnyFile and ftFileAttr must then
// report.
struct TAttrCase {
  int Value;
  bool Any;
  int Mask;
};

TEST(ArcFileAttr, MaskRules) {
  // Per the table, 0, 0x3F, 0x80, 0x81 and 0x13F all widen to the full mask 0x93F with Any set.
  // Partial masks such as 0x21 or 0x1E stay as given, and 0x40 alone gives mask 0.
  const TAttrCase cases[] = {
      {0, true, 0x93F},     {0x3F, true, 0x93F},  {0x80, true, 0x93F},  {0x81, true, 0x93F},
      {0x21, false, 0x21},  {0x900, false, 0x900}, {0x1E, false, 0x1E}, {0x40, false, 0},
      {0x93F, true, 0x93F}, {0x13F, true, 0x93F},
  };
  for (const TAttrCase& c : cases) {
    TArcFileAttr a;
    a.SetftFileAttr(c.Value);
    EXPECT_EQ(a.ftAnyFile(), c.Any) << std::hex << c.Value;
    EXPECT_EQ(a.ftFileAttr(), c.Mask) << std::hex << c.Value;
    // Each single-flag getter must agree with its bit in the reported mask: archive 0x20,
    // temporary 0x100, compressed 0x800.
    EXPECT_EQ(a.ftArchive(), (c.Mask & 0x20) != 0);
    EXPECT_EQ(a.ftTemporary(), (c.Mask & 0x100) != 0);
    EXPECT_EQ(a.ftCompressed(), (c.Mask & 0x800) != 0);
  }
}

// Clearing one flag on the full mask drops only its bit (0x93F to 0x93D) and turns Any off.
// Setting it again makes all eight flags true, so Any returns.
TEST(ArcFileAttr, FlagsRebuildTheMask) {
  TArcFileAttr a;
  EXPECT_TRUE(a.ftAnyFile());
  a.SetftFileAttr(0x80);
  a.SetftHidden(false);
  EXPECT_FALSE(a.ftAnyFile());
  EXPECT_EQ(a.ftFileAttr(), 0x93D);
  a.SetftHidden(true);
  EXPECT_TRUE(a.ftAnyFile()) << "all eight flags set again";
  EXPECT_EQ(a.ftFileAttr(), 0x93F);

  a.SetftFileAttr(0x01);
  a.SetftAnyFile(true);
  EXPECT_EQ(a.ftFileAttr(), 0x93F);

  TArcFileAttr b;
  b.SetftFileAttr(0x22);
  // Assign copies the mask 0x22, so the hidden bit 0x02 reads true and the read-only bit 0x01
  // false.
  a.Assign(&b);
  EXPECT_FALSE(a.ftAnyFile());
  EXPECT_EQ(a.ftFileAttr(), 0x22);
  EXPECT_TRUE(a.ftHidden());
  EXPECT_FALSE(a.ftReadOnly());
}

// Values below 2000 (including negatives) are raised to 2000 and values above 32767 are lowered to
// 32767. Anything between, such as 5000, is kept.
TEST(ArcMain, ZipCommentBufferIsClamped) {
  TTestArc arc;
  EXPECT_EQ(arc.ZipCmntBufSize(), 32000) << "never set: archives with a comment are found too";
  const int cases[][2] = {{100, 2000}, {-5, 2000}, {1999, 2000}, {2000, 2000}, {5000, 5000},
                          {32767, 32767}, {32768, 32767}, {40000, 32767}};
  for (auto& c : cases) {
    arc.SetZipCmntBufSize(c[0]);
    EXPECT_EQ(arc.ZipCmntBufSize(), c[1]) << c[0];
  }
}

// One SetArchiveFile call turns '/' into PathDelim, runs detection once, resets EntryCount to 0
// and sets the ARJ volume fields from the ".arj" name.
TEST(ArcMain, SettingTheNameDetectsAndNormalises) {
  TTestArc arc(atArj);
  arc.EntryCount = 5;
  arc.SetArchiveFile("C:/data/a.arj");
  EXPECT_EQ(arc.ArchiveFile(), std::string("C:") + PathDelim + "data" + PathDelim + "a.arj");
  EXPECT_EQ(arc.ArcType(), atArj);
  EXPECT_EQ(arc.Detections, 1);
  EXPECT_EQ(arc.EntryCount, 0);
  EXPECT_EQ(arc.VolumeLetter, 'a');
  EXPECT_EQ(arc.NextVolumeNumber, 1);

  // An empty name sets the type to atNA without detecting, and clears the current-component
  // pointer when it points to this archive.
  SetCurrentArcComponent(&arc);
  arc.SetArchiveFile("");
  EXPECT_EQ(arc.ArchiveFile(), "");
  EXPECT_EQ(arc.ArcType(), atNA);
  EXPECT_EQ(arc.Detections, 1) << "no detection for an empty name";
  EXPECT_EQ(CurrentArcComponent(), nullptr);
}

// Between BeginLoading and Loaded both setters only store their values. After Loaded, SetArcType
// detects again, so the constructor's atZip replaces the assigned atTar.
TEST(ArcMain, NothingIsDetectedWhileLoading) {
  TTestArc arc(atZip);
  arc.BeginLoading();
  arc.SetArchiveFile("x/y.zip");
  arc.SetArcType(atTar);
  EXPECT_EQ(arc.Detections, 0);
  EXPECT_EQ(arc.ArcType(), atTar);
  EXPECT_EQ(arc.ArchiveFile(), std::string("x") + PathDelim + "y.zip");
  arc.Loaded();
  arc.SetArcType(atTar);
  EXPECT_EQ(arc.ArcType(), atZip) << "readers detect whatever value is assigned";
}

struct TVolCase {
  const char* Name;
  TArcType Type;
  char Letter;
  int Next;
};

TEST(ArcMain, VolumeNaming) {
  // The number in a volume extension gives the next volume: ".a05" gives 6 and ".r15" gives 16,
  // while ".001" gives letter '0' and 2. Without a numbered extension ARJ starts at 1 and RAR or
  // ACE at 0. A dot in a folder name ("dir.v2\\x") is not taken as the extension.
  const TVolCase cases[] = {
      {"x.arj", atArj, 'a', 1},    {"x.rar", atRar, 'r', 0},    {"x.ace", atACE, 'C', 0},
      {"x.a05", atArj, 'a', 6},    {"x.r15", atRarExe, 'r', 16}, {"x.001", atRar, '0', 2},
      {"dir.v2\\x", atArj, 'a', 1}, {"x", atRar, 'r', 0},       {"x.c09", atACE, 'C', 10},
      {"x.exe", atRarExe, 'r', 0},
  };
  for (const TVolCase& c : cases) {
    TTestArc arc(c.Type);
    arc.SetArchiveFile(c.Name);
    EXPECT_EQ(arc.VolumeLetter, c.Letter) << c.Name;
    EXPECT_EQ(arc.NextVolumeNumber, c.Next) << c.Name;
  }
  // Zip gets no volume letter, and an earlier NextVolumeNumber of 7 is reset to 0.
  TTestArc zip(atZip);
  zip.NextVolumeNumber = 7;
  zip.SetArchiveFile("x.z01");
  EXPECT_EQ(zip.VolumeLetter, 0);
  EXPECT_EQ(zip.NextVolumeNumber, 0);
}

struct TSpecCase {
  std::vector<std::string> Lines;
  int Found;
  bool Pending;
};

// Specs stay pending while any line has a wildcard or fewer entries were found than there are
// lines. Two plain lines with 1 found are pending, with 2 found they are not, and an empty list
// never is.
TEST(ArcMain, SpecsPending) {
  const TSpecCase cases[] = {
      {{"*.txt"}, 0, true},
      {{"*.txt"}, 5, true},
      {{"a.txt"}, 0, false},
      {{"a.txt"}, 1, false},
      {{"a?.txt"}, 1, true},
      {{"a.txt", "b.txt"}, 0, true},
      {{"a.txt", "b.txt"}, 1, true},
      {{"a.txt", "b.txt"}, 2, false},
      {{"*.txt", "*.doc"}, 2, true},
      {{"*.txt", "*.doc"}, 7, true},
      {{"a.txt", "d?.doc"}, 9, true},
      {{}, 0, false},
  };
  TTestArc arc;
  for (const TSpecCase& c : cases) {
    TStringList specs;
    for (auto& l : c.Lines) specs.Add(l);
    EXPECT_EQ(arc.SpecsPending(specs, c.Found), c.Pending) << specs.Text() << " found " << c.Found;
  }
}

// The constructor gives the disk manager this archive as owner and sets the defaults checked here.
// SetPasswords leaves the same lines in order.
TEST(ArcMain, OwnedObjectsAndPasswords) {
  TComponent owner(nullptr);
  auto* arc = new TTestArc(atUnknown, &owner);
  EXPECT_EQ(arc->DiskManager()->Owner(), arc);
  EXPECT_TRUE(arc->FileAttribute()->ftAnyFile());
  EXPECT_TRUE(arc->UseStoredDirs);
  EXPECT_EQ(arc->PasswordAttempts, 3);
  TStringList pw;
  pw.Add("one");
  pw.Add("two");
  arc->SetPasswords(&pw);
  EXPECT_EQ(arc->Passwords()->Count(), 2);
  EXPECT_EQ((*arc->Passwords())[1], "two");
}

// Starting 256 ticks before the wrap, 300 running ticks plus 200 after resuming give 500 ms, or
// 0.5 s, across the wrap. The 7000 paused ticks are left out.
TEST(ArcTimer, PausedTimeIsNotCounted) {
  // Started just before the 32-bit tick wraps, as after 49 days of uptime.
  uint32_t now = 0xFFFFFF00u;
  TArcTimer t;
  // Ticks replaces the tick source so the test controls time exactly.
  t.Ticks = [&] { return now; };
  t.Start();
  now += 300;
  t.Pause();
  now += 5000;
  t.Pause();  // a second pause does not move the first one's start
  now += 2000;
  t.Resume();
  now += 200;
  EXPECT_FLOAT_EQ(t.Stop(), 0.5f);
  EXPECT_FLOAT_EQ(t.Elapsed(), 0.5f);
  // Stopped while paused: the time up to the pause.
  t.Start();
  now += 700;
  t.Pause();
  now += 9000;
  EXPECT_FLOAT_EQ(t.Stop(), 0.7f);
  // A resume without a pause changes nothing; a new start counts afresh.
  t.Start();
  now += 100;
  t.Resume();
  now += 150;
  EXPECT_FLOAT_EQ(t.Stop(), 0.25f);
}

// Uses the real tick source, waiting at most 5000 for at least 50 ticks to pass.
TEST(ArcTimer, CountsTheSystemTicks) {
  TArcTimer t;
  t.Start();
  const uint32_t from = TArcTimer::SystemTicks();
  uint32_t to = from;
  ASSERT_TRUE(morvtest::WaitFor([&] { return (to = TArcTimer::SystemTicks()) - from >= 50; }, 5000));
  // At least what the test saw pass in between, however busy the machine
  // (in whole ticks: the x87's wider registers would blur a float compare).
  EXPECT_GE(std::lround(double(t.Stop()) * 1000.0), long(to - from));
}

// AddRec copies the record, so changing r afterwards leaves stored records alone. An item's
// address stays the same across 1000 additions, and reading past Count throws EListError.
TEST(ArcFileList, RecordsAreCopiedAndStay) {
  struct TRec {
    uint32_t Offset;
    uint32_t Packed;
    uint16_t Method;
  };
  TArcFileList list;
  // The record size 28 is larger than TRec needs. Rec<TRec> reads the start of each 28-byte slot,
  // and Clear keeps the size.
  list.Init(28);
  TRec r{0, 0, 8};
  std::vector<void*> addresses;
  for (uint32_t i = 0; i < 1000; i++) {
    r.Offset = i;
    r.Packed = i * 3;
    list.AddRec(r);
    addresses.push_back(list.Items(int(i)));
  }
  r.Offset = 99999;
  ASSERT_EQ(list.Count(), 1000);
  EXPECT_EQ(list.Rec<TRec>(500).Offset, 500u);
  EXPECT_EQ(list.Rec<TRec>(500).Packed, 1500u);
  EXPECT_EQ(list.Rec<TRec>(999).Method, 8);
  EXPECT_EQ(list.Items(3), addresses[3]);
  EXPECT_THROW(list.Items(1000), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.RecordSize(), 28u);
}

}  // namespace
