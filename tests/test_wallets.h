// Wallets the tests share: mnemonics with keys and addresses computed independently (with
// the @scure/bip39 and @scure/bip32 packages, once). Plain constants, so that every test
// program can use them, the GUI driver and the fuzzers too.
#pragma once

namespace quillmere::test {

// "abandon" × 11 + "about".
inline constexpr const char* MnemonicA =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
inline constexpr const char* IdentityA =
    "02ded4e1e697bc768d79dd3f5c95cd56f332fdcf483c2a36933ba6c81d29bcf8b4";
inline constexpr const char* IdentityAddressA = "1Hg7Jm7G3DUetk4vxbAdjSf49qq3zbp8g6";
// Payment keys m/44'/236'/1'/0/i.
inline constexpr const char* PaymentPrivA0 =
    "f55396199026d5ce4254e139f9eb4165f52f24eb634372fac7bdff8c075bba12";
inline constexpr const char* PaymentPubA0 =
    "02b57f7dd17dba181abc49d158f3921a66ea5a4ca8d106114cb51583549c12ef41";
inline constexpr const char* PaymentAddressA0 = "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf";
inline constexpr const char* PaymentAddressA1 = "15QVfsvs8n6eoZgjH4e48A9BxLS7EMeWq6";
inline constexpr const char* PaymentAddressA3 = "1CPzotU6B8bjPrx3idw7MRkTXJMZvnruUo";
// Ordinals keys m/44'/236'/5'/0/j.
inline constexpr const char* OrdinalsAddressA0 = "1Hyoxs2Lp5dKW95bFyKh2JCtwsuS8PqML8";
inline constexpr const char* OrdinalsAddressA2 = "1yv4mJ8oie7ZMPgJsJJQfUdeu9Apoz6kN";

inline constexpr const char* MnemonicB =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
inline constexpr const char* IdentityB =
    "038130bb72791d1d196c0c4c5bc971f1317f6f810b6f8381fd66bd0943926e4578";
inline constexpr const char* PaymentAddressB0 = "17DVtuwtBZigbx1rNRR9HYBXV2MPLMcsAe";

}  // namespace quillmere::test
