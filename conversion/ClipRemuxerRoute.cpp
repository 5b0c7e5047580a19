#include "conversion/ClipRemuxerRoute.h"

#include <utility>

#include "conversion/OutputBackup.h"

CClipRemuxerRoute::CClipRemuxerRoute(std::wstring clipRemuxer, RouteRow row)
    : m_strClipRemuxer(std::move(clipRemuxer)), m_row(std::move(row)) {}

std::wstring CClipRemuxerRoute::ReportName() const {
  return L"ClipRemuxer";
}

std::wstring CClipRemuxerRoute::CheckBeforeLaunch() {
  return std::wstring();
}

ConverterCommand CClipRemuxerRoute::Command() const {
  return BuildClipRemuxerCommand(m_strClipRemuxer, m_row.recording, m_row.output);
}

bool CClipRemuxerRoute::KeepEarlierOutput() {
  COutputBackup::RestoreLeftover(m_row.output);
  return true;
}

OutputCheck CClipRemuxerRoute::CheckOutput(CRunningConverter& /*converter*/, const AviFacts& said) {
  OutputCheck check;
  check.sound = true;
  check.facts = said;
  return check;
}

void CClipRemuxerRoute::Finish(bool /*succeeded*/) {}
