/*
 * Builds the Bracketing page from a spin edit for the count and an exclusive radio group for the
 * manual-mode parameter. The constructor reads the stored values once and keeps the raw count in
 * m_stored. Every change of the count re-runs EnableChoice and marks the sheet changed. On apply,
 * Validate uses the spin edit's range check, and Store writes both values back.
 */
#include "app/frame/PageOptionsBracketing.h"

#include "app/frame/SpinEdit.h"
#include "app/ui/DialogControls.h"
#include "app/ui/UiGuard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

using tarsel::ui::NamedControl;

CPageOptionsBracketing::CPageOptionsBracketing(ITarselSettings* settings, IPropSheetCallback* sheet)
    : OptionsPage(settings, sheet, tr("Bracketing"), "07c_options_dialog_saving_pictures_tab.htm") {
  auto* layout = new QVBoxLayout(this);
  auto* form = tarsel::ui::NaturalWidthForm();
  m_count = NamedControl(new tarsel::frame::SpinEdit(1, 32767, this), 1052);
  form->addRow(tr("&Number of pictures to take:"), m_count);
  layout->addLayout(form);
  m_manualMode = NamedControl(new QGroupBox(tr("When in Manual mode:"), this), 2062);
  auto* groupLayout = new QVBoxLayout(m_manualMode);
  m_param =
      AddRadios(groupLayout, m_manualMode,
                {{2059, 1, QT_TR_NOOP("Change &Exposure Time")}, {2060, 2, QT_TR_NOOP("Change &Aperture")}});
  layout->addWidget(m_manualMode);
  layout->addStretch();

  // Without readable settings the page shows 1 and Exposure Time; any stored parameter other than
  // 2 also checks Exposure Time.
  DWORD param = 1;
  if (const auto user = ReadSettings()) {
    m_stored = user->GetBracketingNumPics();
    param = user->GetBracketingParam();
  }
  // The setting's default 0 takes a single picture, as 1 does: the page
  // shows 1, a number it accepts.
  m_count->SetStored(m_stored == 0 ? 1 : static_cast<int>(m_stored));
  m_param->button(param == 2 ? 2 : 1)->setChecked(true);
  EnableChoice();

  tarsel::ui::ConnectGuarded(m_count, &QSpinBox::valueChanged, this, [this] {
    EnableChoice();
    emit changed();
  });
}

void CPageOptionsBracketing::EnableChoice() {
  // Example: a count of 1 disables the group and a count of 3 enables it.
  m_manualMode->setEnabled(m_count->value() > 1);
}

bool CPageOptionsBracketing::Validate() {
  return m_count->CheckRange();
}

void CPageOptionsBracketing::Store(ITarselConfigSettings& user) {
  // Left at the 1 shown for 0, the setting stays as it was.
  const bool leftAlone = m_stored == 0 && m_count->value() == 1;
  user.SetBracketingNumPics(leftAlone ? m_stored : static_cast<DWORD>(m_count->value()));
  // checkedId is -1 when no button is checked, and then the parameter is not written.
  if (const int param = m_param->checkedId(); param >= 0)
    user.SetBracketingParam(static_cast<DWORD>(param));
}
