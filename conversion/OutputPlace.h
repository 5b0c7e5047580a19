// CheckOutputPlace: whether a row's output may be written where its name puts it, asked by the
// batch worker for every row before the route is chosen (so before the probe writes its side file
// and before anything at the output path is moved), whatever route the row then takes.
//
// Two places are refused:
//   - the recording itself: the output path names the same file as the recording (the same file
//     by identity, so also under another spelling or through a link), as an H.265 recording named
//     cam2.avi does. Writing the output would destroy the recording.
//   - anything at the output path that is not a regular file (a folder, a link to a folder, a FIFO,
//     a device): it is no earlier output, so it is neither moved aside nor replaced, and stays
//     where it is.
//
// Pure apart from looking the two paths up; any thread.
#pragma once

#include <string>

// The reason the row fails with, or empty when the output may be written (nothing there, or a
// regular file other than the recording):
//   "输出文件不能是录像文件本身"  the output is the recording
//   "输出路径是一个文件夹"        a folder (or a link to one) stands at the output path
//   "输出路径不是普通文件"        a FIFO, a device or a socket stands there
std::wstring CheckOutputPlace(const std::wstring& recording, const std::wstring& output);
