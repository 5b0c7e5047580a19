/*
 * Runs CFileDialog's open or save dialog through QFileDialog. DoModal maps the open/save mode and
 * the OFN flags onto the dialog's options. It starts in the folder of this run's previous pick, or
 * in the current directory. On acceptance it stores each chosen file in m_paths as a cleaned
 * absolute path and remembers the folder.
 */
#include "classlayer/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>

#include "classlayer/Dialog.h"
#include "classlayer/WinApp.h"

namespace {

// The folder of the previous pick in this run; GUI thread only.
QString& LastFolder() {
  static QString folder;
  return folder;
}

// The owner is the parent dialog's widget, else the main window, else the active window, which may
// be null.
QWidget* OwnerWindow(CDialog* parent) {
  if (parent != nullptr && parent->GetSafeHwnd() != nullptr) return parent->GetSafeHwnd();
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
    if (QWidget* main = app->m_pMainWnd->GetSafeHwnd()) return main;
  }
  return QApplication::activeWindow();
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  // Cleared first, so any cancel leaves m_paths empty.
  m_paths.clear();
  QFileDialog dialog(OwnerWindow(m_pParent));
  dialog.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (m_bOpen) {
    dialog.setFileMode((m_dwFlags & OFN_ALLOWMULTISELECT) != 0 ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Qt option is the inverse of the flag: without OFN_OVERWRITEPROMPT, overwrite is not
    // confirmed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_dwFlags & OFN_OVERWRITEPROMPT) == 0);
  }
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!m_filters.empty()) {
    QStringList filters;
    for (const std::wstring& f : m_filters) filters << QString::fromStdWString(f);
    dialog.setNameFilters(filters);
  }
  if (!m_strDefExt.empty()) dialog.setDefaultSuffix(QString::fromStdWString(m_strDefExt));
  dialog.setDirectory(LastFolder().isEmpty() ? QDir::currentPath() : LastFolder());
  if (!m_strFileName.empty()) dialog.selectFile(QString::fromStdWString(m_strFileName));

  if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
  const QStringList picked = dialog.selectedFiles();
  // An accepted dialog with nothing selected counts as a cancel.
  if (picked.isEmpty()) return IDCANCEL;
  for (const QString& path : picked) {
    m_paths.push_back(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdWString());
  }
  LastFolder() = dialog.directory().absolutePath();
  return IDOK;
}
