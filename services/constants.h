// The event vocabulary the studio's reports use: categories and actions.
#pragma once

namespace game {

// Supplies fixed event texts as compile-time constants, usable without creating an object. The
// members are static constexpr, so including the header is enough and no definition is needed
// elsewhere. They are plain C strings: compare their contents, since == on two of them compares
// addresses.
struct Constants {
  static constexpr const char* GA_CATEGORY_TYPE_GAMEPLAY = "Game_Play";
  static constexpr const char* GA_CATEGORY_TYPE_ENGAGEMENT = "Engagement";
  static constexpr const char* GA_CATEGORY_TYPE_MONETIZATION = "Monetization";
  static constexpr const char* GA_CATEGORY_TYPE_CROSSPROMO = "Cross Promotion";
  static constexpr const char* GA_CATEGORY_TYPE_NETWORKING = "Networking";
  static constexpr const char* GA_CATEGORY_TYPE_IAP = "IAP";
  // A category of its own beside "Cross Promotion"; the two texts differ, so they do not count as
  // one.
  static constexpr const char* GA_CATEGORY_TYPE_CPX = "CrossPromoX";
  static constexpr const char* GA_ACTION_TYPE_IAP_STORE = "Store";
  static constexpr const char* GA_ACTION_TYPE_IAP_PURCHASE = "Purchase Dialog";
  static constexpr const char* GA_ACTION_TYPE_IAP_SUCCESS = "Purchase Successful";
  static constexpr const char* GA_ACTION_TYPE_SHARE = "Share";
  static constexpr const char* GA_ACTION_TYPE_AD_REQUESTED = "Ad Requested";
  static constexpr const char* GA_ACTION_TYPE_AD_SHOWCALL = "Ad Show Call";
  static constexpr const char* GA_ACTION_TYPE_AD_FAILED = "Ad Failed";
  static constexpr const char* GA_ACTION_TYPE_AD_SERVED = "Ad Served";
  static constexpr const char* GA_ACTION_TYPE_AD_CLICKED = "Ad Clicked";
  static constexpr const char* GA_ACTION_TYPE_BUTTON = "Button";
};

}  // namespace game
