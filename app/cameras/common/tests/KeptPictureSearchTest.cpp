// Erasing a picture a transfer kept on the card, over a card of pictures
// (name, size, date) that renumbers itself after every erase as a camera
// does: the picture erased is the only one that matches or none, and the
// search never selects a number the camera does not have.
#include "app/cameras/common/KeptPictureSearch.h"

#include "app/core/ICameraHiLevel.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using tarsel::cameras::EraseKeptPicture;
using tarsel::cameras::FindKeptPicture;
using tarsel::cameras::StoredPictures;

namespace {

constexpr HRESULT kErased = ICameraHiLevel::kKeptPictureErased;
constexpr HRESULT kNotFound = ICameraHiLevel::kKeptPictureNotFound;
constexpr HRESULT kNotUnique = ICameraHiLevel::kKeptPictureNotUnique;

struct Stored {
  std::string name;
  std::int64_t size = 1000;
  std::string date = "2026:01:01 10:00:00";
};

CardPicture Kept(std::int32_t index, std::string name, std::int64_t size = 0, std::string date = {}) {
  return {index, std::move(name), size, std::move(date)};
}

// A camera's card: pictures 1..N; an erase closes the gap. A camera may
// report a count other than the pictures it holds.
class Card {
public:
  explicit Card(std::vector<Stored> pictures) : m_pictures(std::move(pictures)) {
    m_reported = static_cast<std::int32_t>(m_pictures.size());
  }

  StoredPictures Operations() {
    return {[this] { return m_reported; },
            [this](std::int32_t index) {
              ++m_selects;
              m_lowest = std::min(m_lowest, index);
              m_highest = std::max(m_highest, index);
              m_selected = index;
            },
            [this] { return Holds(m_selected) ? Selected().name : ""; },
            [this] { return Holds(m_selected) ? Selected().size : 0; },
            [this] { return Holds(m_selected) ? Selected().date : ""; },
            [this] {
              ASSERT_TRUE(Holds(m_selected)) << "erased picture " << m_selected;
              erased.push_back(Selected().name);
              m_pictures.erase(m_pictures.begin() + (m_selected - 1));
              m_reported = static_cast<std::int32_t>(m_pictures.size());
            }};
  }

  void Report(std::int32_t count) { m_reported = count; }
  int Selects() const { return m_selects; }
  std::int32_t LowestSelected() const { return m_lowest; }
  std::int32_t HighestSelected() const { return m_highest; }
  std::size_t Size() const { return m_pictures.size(); }

  std::vector<std::string> erased;

private:
  bool Holds(std::int32_t index) const {
    return index >= 1 && index <= static_cast<std::int32_t>(m_pictures.size());
  }
  const Stored& Selected() const { return m_pictures[static_cast<std::size_t>(m_selected - 1)]; }

  std::vector<Stored> m_pictures;
  std::int32_t m_reported = 0;
  std::int32_t m_selected = 0;
  int m_selects = 0;
  std::int32_t m_lowest = std::numeric_limits<std::int32_t>::max();
  std::int32_t m_highest = std::numeric_limits<std::int32_t>::min();
};

std::vector<Stored> Names(int count, int first = 1) {
  std::vector<Stored> pictures;
  for (int i = 0; i < count; ++i)
    pictures.push_back({"DSC" + std::to_string(first + i) + ".JPG"});
  return pictures;
}

} // namespace

TEST(KeptPictureSearch, ErasesThePictureAtItsOwnNumberWhenTheNameStillMatches) {
  Card card(Names(5));
  StoredPictures pictures = card.Operations();
  EXPECT_EQ(EraseKeptPicture(Kept(3, "DSC3.JPG", 1000, "2026:01:01 10:00:00"), pictures), kErased);
  EXPECT_EQ(card.erased, std::vector<std::string>{"DSC3.JPG"});
}

TEST(KeptPictureSearch, FindsThePictureByItsFileNameAfterTheCameraRenumbered) {
  // Two pictures were kept at 4 and 5; erasing the first moves the second to 4.
  Card card(Names(5));
  StoredPictures pictures = card.Operations();
  EXPECT_EQ(EraseKeptPicture(Kept(4, "DSC4.JPG"), pictures), kErased);
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC5.JPG"), pictures).index, 4);
  EXPECT_EQ(EraseKeptPicture(Kept(5, "DSC5.JPG"), pictures), kErased);
  // An older picture now at the first kept picture's number is no match.
  EXPECT_EQ(EraseKeptPicture(Kept(4, "DSC4.JPG"), pictures), kNotFound);
  EXPECT_EQ(card.erased, (std::vector<std::string>{"DSC4.JPG", "DSC5.JPG"}));
}

TEST(KeptPictureSearch, APictureNoLongerOnTheCardErasesNothing) {
  // The kept picture went (erased on the camera); a later one took its number.
  Card card({{"DSC1.JPG"}, {"DSC2.JPG"}, {"DSC9.JPG"}});
  StoredPictures pictures = card.Operations();
  EXPECT_EQ(FindKeptPicture(Kept(3, "DSC3.JPG"), pictures).index, 0);
  EXPECT_EQ(EraseKeptPicture(Kept(3, "DSC3.JPG"), pictures), kNotFound);
  // Its name is there, but not its size, or not its date.
  EXPECT_EQ(EraseKeptPicture(Kept(2, "DSC2.JPG", 999), pictures), kNotFound);
  EXPECT_EQ(EraseKeptPicture(Kept(2, "DSC2.JPG", 1000, "2026:01:01 10:00:01"), pictures), kNotFound);
  EXPECT_TRUE(card.erased.empty());
}

TEST(KeptPictureSearch, APictureThatWasNeverOnACardSelectsAndErasesNothing) {
  Card card(Names(3));
  StoredPictures pictures = card.Operations();
  for (const CardPicture& unknown : {CardPicture{}, Kept(2, ""), Kept(0, "DSC2.JPG"), Kept(-1, "DSC2.JPG")}) {
    EXPECT_EQ(EraseKeptPicture(unknown, pictures), kNotFound);
  }
  EXPECT_EQ(card.Selects(), 0);
  EXPECT_TRUE(card.erased.empty());
}

TEST(KeptPictureSearch, ASecondPictureOfTheSameNameIsToldApartBySizeAndDateOrNothingIsErased) {
  // A camera that restarted its numbering, and a copied file: three DSC2.JPG.
  Card card({{"DSC1.JPG"},
             {"DSC2.JPG", 700, "2025:06:01 09:00:00"},
             {"DSC3.JPG"},
             {"DSC2.JPG", 1000, "2026:01:01 10:00:00"},
             {"DSC2.JPG", 1000, "2026:01:01 10:00:05"}});
  StoredPictures pictures = card.Operations();
  // The size and date of each tell it; the name alone does not.
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC2.JPG", 700, "2025:06:01 09:00:00"), pictures).index, 2);
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC2.JPG", 1000, "2026:01:01 10:00:00"), pictures).index, 4);
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC2.JPG"), pictures).result, kNotUnique);
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC2.JPG", 1000), pictures).result, kNotUnique);
  EXPECT_EQ(EraseKeptPicture(Kept(5, "DSC2.JPG", 1000, "2026:01:01 10:00:05"), pictures), kErased);
  EXPECT_EQ(card.erased, std::vector<std::string>{"DSC2.JPG"});
  EXPECT_EQ(FindKeptPicture(Kept(5, "DSC2.JPG", 1000, "2026:01:01 10:00:05"), pictures).result, kNotFound);

  // Two candidates alike in all the family can read: neither is erased.
  Card twins({{"DSC1.JPG"}, {"DSC2.JPG"}, {"DSC2.JPG"}});
  StoredPictures same = twins.Operations();
  EXPECT_EQ(EraseKeptPicture(Kept(3, "DSC2.JPG", 1000, "2026:01:01 10:00:00"), same), kNotUnique);
  // A family that reads neither size nor date compares the names only.
  same.selectedSize = nullptr;
  same.selectedDate = nullptr;
  EXPECT_EQ(EraseKeptPicture(Kept(3, "DSC2.JPG", 5, "1999:01:01 00:00:00"), same), kNotUnique);
  EXPECT_EQ(EraseKeptPicture(Kept(3, "DSC1.JPG", 5, "1999:01:01 00:00:00"), same), kErased);
  EXPECT_EQ(twins.erased, std::vector<std::string>{"DSC1.JPG"});
}

TEST(KeptPictureSearch, SelectsOnlyNumbersTheCameraReports) {
  // The card shrank below the remembered number: nothing above the count is
  // selected, and the picture is found lower down.
  Card card(Names(4));
  StoredPictures pictures = card.Operations();
  EXPECT_EQ(FindKeptPicture(Kept(9, "DSC2.JPG"), pictures).index, 2);
  EXPECT_EQ(card.HighestSelected(), 4);
  EXPECT_EQ(card.LowestSelected(), 1);

  // A camera reporting no pictures or a negative count is never asked for one.
  for (const std::int32_t count : {0, -5, std::numeric_limits<std::int32_t>::min()}) {
    Card empty(Names(4));
    empty.Report(count);
    StoredPictures none = empty.Operations();
    EXPECT_EQ(EraseKeptPicture(Kept(2, "DSC2.JPG"), none), kNotFound);
    EXPECT_EQ(empty.Selects(), 0);
    EXPECT_TRUE(empty.erased.empty());
  }
}

TEST(KeptPictureSearch, ACardBeyondTheSearchIsLeftAloneAndAFullOneSearchedWhole) {
  // A camera reporting nonsense costs nothing, and nothing is erased: no
  // match could be shown to be the only one.
  Card huge(Names(3));
  huge.Report(std::numeric_limits<std::int32_t>::max());
  StoredPictures pictures = huge.Operations();
  EXPECT_EQ(EraseKeptPicture(Kept(2, "DSC2.JPG"), pictures), kNotUnique);
  EXPECT_EQ(huge.Selects(), 0);
  EXPECT_TRUE(huge.erased.empty());

  // Up to the search's depth every picture is looked at, the oldest too.
  Card full(Names(tarsel::cameras::kKeptPictureSearchDepth));
  StoredPictures stored = full.Operations();
  EXPECT_EQ(EraseKeptPicture(Kept(10000, "DSC1.JPG"), stored), kErased);
  EXPECT_EQ(full.LowestSelected(), 1);
  EXPECT_EQ(full.erased, std::vector<std::string>{"DSC1.JPG"});
}

TEST(KeptPictureSearch, AFailingCameraOperationPassesOnAndErasesNothing) {
  Card card(Names(3));
  StoredPictures pictures = card.Operations();
  pictures.selectedName = []() -> std::string { throw std::runtime_error("camera gone"); };
  EXPECT_THROW(EraseKeptPicture(Kept(2, "DSC2.JPG"), pictures), std::runtime_error);
  EXPECT_TRUE(card.erased.empty());
}
