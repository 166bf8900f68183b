// The window of the skin control type "gif": a static that shows a picture file. A still picture
// (BMP, JPEG, a GIF of one frame) is drawn once; an animated GIF is split into its frames, each
// made an OLE picture, and a frame thread times them while the window's thread draws each frame
// into the off-screen bitmap at its offset, honouring the frames' disposal methods (leave,
// restore to background, restore to previous), and loops. The window is sized to the picture
// and paints the off-screen bitmap.
//
//   CPictureEx* gif = new CPictureEx;
//   gif->Create(L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
//   gif->Load(path);      // shows the first frame and starts the animation
#pragma once

#include <afxwin.h>
#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <vector>

#include "GifReader.h"
#include "ZynHandle.h"

class CPictureEx : public CStatic {
 public:
  struct GifFrame {
    IPicture* picture;
    SIZE frameSize;
    SIZE frameOffset;
    int delay;     // hundredths of a second; -1 without a graphic control extension
    int disposal;  // 0 unspecified, 1 leave, 2 restore to background, 3 restore to previous
  };

  // GIF disposal methods.
  static constexpr int kDisposeToBackground = 2;
  static constexpr int kDisposeToPrevious = 3;
  // A frame delay below 2 hundredths (or none) shows the frame for 100 ms, as browsers do.
  static constexpr DWORD kShortDelayMs = 100;
  static constexpr DWORD kStopWaitMs = 5000;

  CPictureEx();
  ~CPictureEx() override;

  // Reads the whole file and loads it; FALSE when it cannot be read or is no picture.
  BOOL Load(LPCWSTR path);
  // Loads `size` bytes of the movable memory block (the caller keeps and frees it).
  BOOL LoadFromMemory(HGLOBAL block, DWORD size);
  void UnLoad();
  // Ends the frame thread (waiting at most kStopWaitMs); the frame shown stays.
  void Stop();

  BOOL IsGif() const { return m_bIsGif; }
  BOOL IsPlaying() const { return m_bPlaying; }
  SIZE GetSize() const { return m_PictureSize; }
  COLORREF GetBkColor() const { return m_clrBackground; }
  const std::vector<GifFrame>& GetFrames() const { return m_arrFrames; }
  // The frame in the off-screen bitmap; -1 for none (a still picture or nothing loaded).
  int GetCurrentFrame() const { return m_nCurrentFrame; }
  // The off-screen bitmap's DC (null until a picture was loaded).
  HDC GetMemDC() const { return m_hMemDC; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnNextFrame(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL LoadStill(HGLOBAL block, BOOL convertSize);
  BOOL LoadFrames(const CGifReader& reader);
  BOOL PrepareDC(int width, int height);
  void ReleaseDC();
  void FillCanvas(const RECT& area);
  void ShowFrame(int index);
  void Play();
  static DWORD WINAPI FrameThreadProc(LPVOID param);
  DWORD FrameThread();
  DWORD DelayMs(int index) const;

  SIZE m_PictureSize;
  COLORREF m_clrBackground;
  DWORD m_nDataSize;
  size_t m_nGlobalTableSize;
  BOOL m_bIsGif;
  BOOL m_bPlaying;
  std::atomic<BOOL> m_bExitThread;
  BOOL m_bInitialized;
  HDC m_hMemDC;
  HBITMAP m_hBitmap;
  HGDIOBJ m_hOldBitmap;
  ZynKernelHandle m_hThread;
  ZynKernelHandle m_hExitEvent;
  // Set by the window's thread when it has drawn the frame the frame thread asked for.
  ZynKernelHandle m_hFrameShown;
  IPicture* m_pPicture;
  std::vector<GifFrame> m_arrFrames;
  int m_nCurrentFrame;
  // The canvas as it was before a frame with "restore to previous" was drawn.
  HDC m_hSavedDC;
  HBITMAP m_hSavedBitmap;
  HGDIOBJ m_hSavedOldBitmap;
};
