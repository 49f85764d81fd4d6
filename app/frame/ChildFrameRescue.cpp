// CChildFrame: the saves the window follows, and the copies on disk of its
// pictures that exist only in the program (the rescue folder): started by
// the camera host's worker the moment such a picture arrives (named as the
// window expects its next picture), written when a close may not ask,
// before a focus series clears the window; removed when the picture is
// saved or given up.
#include "app/frame/ChildFrame.h"

#include "app/frame/ChildFrameInternals.h"
#include "app/frame/ChildView.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/saving/RescueCopies.h"
#include "app/saving/RescueFolder.h"
#include "app/saving/SaveOutcomeEvent.h"
#include "app/ui/MessageQuestion.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ISaveInfo.h"
#include "hostapi/ITarselConfigSettings.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

using tarsel::saving::SaveOutcomeEvent;

namespace {

// The folders that hold rescued pictures, as a notice names them.
QString JoinedPlaces(const std::vector<std::string>& places) {
  QStringList quoted;
  for (const std::string& place : places)
    quoted << QString::fromStdString(place);
  return quoted.join(QStringLiteral("\" and \""));
}

} // namespace

void CChildFrame::FollowSave(IPictureFromCamera* picture, const CardPicture& card, bool leftInCamera,
                             std::uint32_t counter) {
  if (!picture)
    return;
  // Until its saver reports it saved, a picture no card keeps exists only here.
  if (!card.IsKnown() && !leftInCamera)
    m_host->HoldPicture(picture);
  m_host->MarkUnsaved(picture, true);
  m_followedSaves.push_back({CRefPtr<IPictureFromCamera>(picture), card, counter});
}

std::uint32_t CChildFrame::NextWaitingNumber() {
  // Saved one after another, pictures that wait for the user's save take the
  // window's number and the ones after it; a save moves the number on.
  ISaveInfo* info = SaveInfo();
  const std::uint32_t counter = info ? info->GetCounter() : 0;
  if (counter != m_waitingFrom) {
    m_waitingFrom = counter;
    m_nextWaiting = counter;
  }
  return m_nextWaiting++;
}

void CChildFrame::KeepOnDiskFromArrival(IPictureFromCamera* picture, const CardPicture& card,
                                        bool leftInCamera, std::uint32_t number) {
  if (!picture)
    return;
  std::erase_if(m_pictureNumbers, [picture](const PictureNumber& known) { return known.picture == picture; });
  m_pictureNumbers.push_back({picture, number});
  ExpectArrival();
  // A picture on a card is safe there; one no card keeps is written now,
  // whatever becomes of its save.
  if (card.IsKnown() || leftInCamera || !m_options.writeAheadCopies)
    return;
  m_rescueCopies->KeepAhead(picture, m_cameraName.toStdString(), RescueNameOf(picture, number));
}

void CChildFrame::ExpectArrival(std::optional<std::uint32_t> number) {
  // The number the next picture takes as things stand: its save's, else the
  // next waiting one (NextWaitingNumber, not taken).
  ISaveInfo* info = SaveInfo();
  const std::uint32_t counter = info ? info->GetCounter() : 0;
  const std::uint32_t next = AutoSaveFollowsTake() || counter != m_waitingFrom ? counter : m_nextWaiting;
  const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
  m_rescueCopies->ExpectArrival(m_cameraName.toStdString(), number.value_or(next),
                                static_cast<std::int32_t>(user ? user->GetNumDigitsInCounter() : 4));
}

void CChildFrame::OnUnsavedEnded(IPictureFromCamera* picture) {
  std::erase_if(m_pictureNumbers, [picture](const PictureNumber& known) { return known.picture == picture; });
  m_rescueCopies->Discard(picture);
}

std::string CChildFrame::RescueNameOf(IPictureFromCamera* picture, std::uint32_t counter) const {
  const CRefPtr<ITarselConfigSettings> user = UserSettings(true);
  const auto digits = static_cast<std::int32_t>(user ? user->GetNumDigitsInCounter() : 4);
  return tarsel::saving::RescueFolder::NameFor(*picture, m_cameraName.toStdString(), counter, digits);
}

CChildFrame::KeptOnDisk CChildFrame::KeepUnsavedOnDisk(bool waitingOnly, bool leave) {
  KeptOnDisk kept;
  if (!m_host)
    return kept;
  for (IPictureFromCamera* picture : m_host->UnsavedPictures(waitingOnly)) {
    // The number the picture got when it arrived, else that of its queued save.
    const auto known =
        std::find_if(m_pictureNumbers.begin(), m_pictureNumbers.end(),
                     [picture](const PictureNumber& entry) { return entry.picture == picture; });
    const auto followed =
        std::find_if(m_followedSaves.begin(), m_followedSaves.end(),
                     [picture](const FollowedSave& save) { return save.picture.get() == picture; });
    ISaveInfo* info = SaveInfo();
    const std::uint32_t counter = known != m_pictureNumbers.end()     ? known->number
                                  : followed != m_followedSaves.end() ? followed->counter
                                  : info                              ? info->GetCounter()
                                                                      : 1;
    if (m_rescueCopies->Keep(picture, m_cameraName.toStdString(), RescueNameOf(picture, counter), leave))
      ++kept.kept;
    else
      ++kept.failed;
  }
  return kept;
}

void CChildFrame::DiscardRescueCopies() {
  m_rescueCopies->DiscardAll();
}

void CChildFrame::OnSaveOutcome(const SaveOutcomeEvent& outcome) {
  const auto followed =
      std::find_if(m_followedSaves.begin(), m_followedSaves.end(),
                   [&](const FollowedSave& save) { return save.picture.get() == outcome.picture(); });
  if (followed == m_followedSaves.end())
    return;
  const FollowedSave save = std::move(*followed);
  m_followedSaves.erase(followed);
  if (!m_host)
    return;
  // Not saved: a picture on the card stays there (still marked unsaved),
  // one that exists nowhere else stays held, waits for the user's save and
  // is on disk already (or now, when its copy was not written as it came).
  if (!outcome.saved()) {
    if (m_host->IsHeld(save.picture.get()))
      m_rescueCopies->KeepAhead(save.picture.get(), m_cameraName.toStdString(),
                                RescueNameOf(save.picture.get(), save.counter), true);
    return;
  }
  m_host->MarkSaved(save.picture.get());
  ShowUnsavedCount();
  if (save.card.IsKnown() && GetCamera() && !m_disconnected)
    m_host->QueueErase(save.card);
}

void CChildFrame::BeginFocusSeries() {
  if (!m_host || m_view->IsFocusStripShown())
    return;
  // The strip shows only the samples to come. A picture of the window that
  // no save follows goes into the rescue folder first, never away, and the
  // user is told where at once. One that cannot be written there keeps the
  // window's pictures: the samples then join them, without the strip.
  const std::vector<IPictureFromCamera*> unsaved = m_host->UnsavedPictures(true);
  if (!unsaved.empty()) {
    const QPointer<CChildFrame> alive(this);
    KeepUnsavedOnDisk(true);
    const bool allRescued = std::all_of(unsaved.begin(), unsaved.end(), [this](IPictureFromCamera* picture) {
      return m_rescueCopies->Has(picture);
    });
    // Told now, so the next start does not tell of them again; the copies of
    // other windows keep their notice.
    const std::vector<std::string> places =
        allRescued ? m_rescueCopies->LeaveAll(true) : std::vector<std::string>();
    if (!places.empty())
      tarsel::ui::AskUser(this,
                          tr("The pictures of this window that were not saved are kept in the folder \"%1\". "
                             "The error log lists each one.")
                              .arg(JoinedPlaces(places)),
                          tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Information);
    if (!alive || !m_host || !allRescued)
      return;
  }
  m_host->ClearPictures();
  ShowUnsavedCount();
  m_view->ShowFocusStrip(true);
  m_view->ShowPicture(nullptr, true);
}
