.pragma library

// Addresses of the maker's pages that the screens link to, kept in one place.
const releaseNotes = "https://www.dravlen.example/corvane/release-notes"
const terms = "https://www.dravlen.example/corvane/terms"
const privacy = "https://www.dravlen.example/privacy"
const entertainmentSupport = "https://www.dravlen.example/support/entertainment"
const appStore = "https://apps.apple.com/app/dravlen-qir/id0000000000"
const playStore = "https://play.google.com/store/apps/details?id=com.dravlen.qir"
const sampleVideo = "https://www.youtube.com/watch?v=aqz-KE-bpKQ"
const socialFirst = "https://www.facebook.com/dravlen.example"
const socialSecond = "https://x.com/dravlen_example"
