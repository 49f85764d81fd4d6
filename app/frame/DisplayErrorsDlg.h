// The list of the errors a time-lapse series met: one row per error, in the
// order they happened, with its local date and time, its camera, its target
// (folder or server), its source (the facility's name), its description and
// its code. The dialog opens wide enough for every column's texts (as far as
// the screen allows); the description's column takes what the dialog gains
// in width. Modal; user-interface thread only.
#pragma once

#include "app/pictures/TimedTakeError.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

class CDisplayErrorsDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int IDD = 157;
  static constexpr int IDC_LIST = 1063;

  CDisplayErrorsDlg(const std::vector<CTimedTakeError>& errors, QWidget* parent = nullptr);
  ~CDisplayErrorsDlg() override;

  QTreeWidget* List() const { return m_list; }

private:
  // The dialog's width with every column whole.
  int WidthForColumns() const;

  QTreeWidget* m_list;
};
