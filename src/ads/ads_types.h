#pragma once
// The advertising vocabulary shared by the controller, its settings and the screens that ask for
// advertisements. Values are as stored.

#include <cstdint>

// Which network serves rewarded and interstitial advertisements.
enum class AD_MEDIATION : int32_t { NONE = 0, VEXA = 1, MEDIX = 2, ADNOVA = 3 };

enum class AD_FORMAT : int32_t {
  None = 0,
  Interstitial = 1,
  Rewarded = 2,
  Banner = 3,
  AppOpen = 5,
  Native = 6,
};

enum class AD_PLACEMENT : int32_t {
  None = 0,
  InterDefault = 1,
  RewardedDefault = 2,
  MrecDefault = 3,
  BannerDefault = 4,
  InterOpen = 5,
  MrecOpen = 6,
  AppOpenDefault = 7,
  NativeOpen = 8,
  NativeResult = 9,
  NativeDaily = 10,
  NativeLevel = 11,
  NativeIngame = 12,
  NativeDefault = 13,
  NativeInter = 14,
  NativeAge = 15,
};

enum class AD_PLATFORM : int32_t { NONE = 0, android = 1, ios = 2 };

// Where a medium rectangle goes: a fixed place of the direct network, or Left / Right at a
// custom position beside the vertical centre. None: where it already is (or its default place).
enum class RectanglePosition {
  None,
  Center,
  Top,
  Bottom,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
  Left,
  Right,
};

struct AdOffset {
  int32_t x = 0;
  int32_t y = 0;
};
