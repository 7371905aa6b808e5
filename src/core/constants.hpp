// The program's fixed values that a user, a page, a test or the other shell
// can see: names, sizes, texts, limits and periods. A value only one function
// uses and nothing outside sees (a buffer size, a GTK signal name) stays
// beside that function.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/config.hpp"

namespace korvalinde {

// Names: window title, profile-folder name and message caption.
inline constexpr std::string_view kProductName = "Korvalinde";
inline constexpr std::string_view kProfileParentVariable = "LOCALAPPDATA";

// The native function every page can call.
inline constexpr std::string_view kOpenExternalName = "klOpenExternal";
// WebKitGTK: the script message handler the bridge posts its messages to.
inline constexpr std::string_view kBridgeMessageHandler = "korvalinde";

// The main window: outer size in pixels and the executable's icon resource.
inline constexpr unsigned kWindowWidth = 1320;
inline constexpr unsigned kWindowHeight = 860;
inline constexpr unsigned kWindowIconId = 1;
// The smallest width and height of a page's area that window.open may ask for.
inline constexpr unsigned kPopupMinimumSide = 100;
// A window a page opened sits this many pixels right of and below its opener.
inline constexpr int kCascadeStep = 30;
// Between a window's page title and the program's name in its title.
inline constexpr std::string_view kTitleSeparator = " – ";
// CSS pixels are 1/96 inch: a window at this DPI shows them one to one.
inline constexpr unsigned kCssPixelsPerInch = 96;

// Where the WebView2 Runtime can be downloaded, and the message that says so.
inline constexpr std::string_view kRuntimeDownloadLink = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";
inline constexpr std::string_view kMissingRuntimeLead =
    "Korvalinde heeft Microsoft Edge WebView2 nodig. Die zit standaard in Windows 10 en 11; "
    "installeer hem anders via ";
inline constexpr std::string_view kMissingRuntimeTail = " en start Korvalinde opnieuw.";

// The lead, the download link without its scheme, and the tail.
std::string missingRuntimeMessage();

// Linux: no display could be opened. GTK programs say so in one line on
// standard error and end with this status.
inline constexpr std::string_view kNoDisplayText = "Korvalinde kan het beeldscherm niet openen";
inline constexpr int kNoDisplayStatus = 1;
// Linux: another process of the program has the profile and no session bus
// could tell it to come forward.
inline constexpr std::string_view kProfileInUseText = "Korvalinde draait al met dit profiel: ";
// Linux: the lock file in the profile folder held by the process using it.
inline constexpr std::string_view kProfileLockName = "korvalinde.lock";

// Linux: the user's answers to the pages' permission requests, in the
// profile folder; the dialog's caption and buttons.
inline constexpr std::string_view kPermissionFileName = "korvalinde-permissions.txt";
inline constexpr std::string_view kPermissionAllow = "Toestaan";
inline constexpr std::string_view kPermissionDeny = "Weigeren";

// A browser failure reported only after creation began (Windows): this text and
// the result code as eight hex digits on standard error, then this exit status.
inline constexpr std::string_view kEnvironmentFailedText = "Creating environment failed with ";
inline constexpr std::string_view kControllerFailedText = "Creating controller failed with ";
inline constexpr int kLateFailureStatus = 1;
// A browser process that died once recoveries ran out, with the engine's
// reason as the code.
inline constexpr std::string_view kProcessFailedText = "Browser process failed with ";

// A crashed browser is brought back at most this often within this period.
inline constexpr std::size_t kMaxRecoveries = 3;
inline constexpr std::chrono::seconds kRecoveryPeriod{60};
// One crash reaches every browser it touched: reports from different
// browsers this soon after the first are the same failure.
inline constexpr std::chrono::milliseconds kFailureReportSpread{2000};
// A browser brought back after its process died may find the profile still
// held by the dying process: tried again after each of these pauses, then
// the last failure ends the program.
inline constexpr std::array<std::chrono::milliseconds, 3> kBrowserRetryPauses{
    std::chrono::milliseconds{250}, std::chrono::milliseconds{500}, std::chrono::milliseconds{1000}};

// Pages may have the desktop open this many addresses within this period;
// further ones are dropped until the oldest of them is that long ago.
inline constexpr std::size_t kExternalOpenBurst = 5;
inline constexpr std::chrono::milliseconds kExternalOpenPeriod{1000};

// The application could not be reached: the first retry comes after this
// delay, each further one after twice the last, up to the longest; the
// offline page's button goes to the retry address, which the shells catch.
inline constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
inline constexpr std::chrono::milliseconds kLongestRetryDelay{30000};
inline constexpr std::string_view kRetryAddress = "korvalinde:retry";

// Linux: WebKitGTK's switch for its DMA-BUF renderer, and where GPU render
// nodes appear (/dev/dri/renderD128 and up).
inline constexpr std::string_view kDmabufRendererSwitch = "WEBKIT_DISABLE_DMABUF_RENDERER";
inline constexpr std::string_view kRenderNodeFolder = "/dev/dri";
inline constexpr std::string_view kRenderNodePrefix = "renderD";
// Linux: the accessibility bridge's own switch; set to 1, GTK leaves the bridge out.
inline constexpr std::string_view kAccessibilityBridgeSwitch = "NO_AT_BRIDGE";

// A page that stops answering: after the user chose to wait, the question
// comes back only if the page is still hung this much later. WebView2
// repeats its report while the page is hung, "for example, every 15
// seconds"; until two reports show how often, that is the guess.
inline constexpr std::chrono::seconds kHangWaitPeriod{20};
inline constexpr std::chrono::seconds kUnresponsiveRepeatGuess{15};
inline constexpr std::string_view kHangQuestion = "De toepassing reageert niet.";
inline constexpr std::string_view kHangDetail =
    "U kunt wachten tot de toepassing weer reageert, of de pagina opnieuw laden. Wat u nog niet had opgeslagen, "
    "gaat dan verloren.";
inline constexpr std::string_view kHangWaitButton = "Wachten";
inline constexpr std::string_view kHangReloadButton = "Opnieuw laden";

// Downloads (Linux): the name of a file a site gave none, how far the
// numbering of a taken name goes, and what the user is told.
inline constexpr std::string_view kDefaultDownloadName = "download";
inline constexpr unsigned kMaxDownloadNumber = 9999;
inline constexpr std::string_view kDownloadPartSuffix = ".korvalinde-deel";
inline constexpr std::string_view kDownloadDoneTitle = "Download voltooid";
inline constexpr std::string_view kDownloadFailedTitle = "Download mislukt";
inline constexpr std::string_view kDownloadFailedText = " kon niet worden opgeslagen.";
// Closing the main window while a download runs asks first.
inline constexpr std::string_view kDownloadsRunningQuestion = "Er loopt nog een download.";
inline constexpr std::string_view kDownloadsRunningDetail =
    "Sluit je nu, dan stopt de download en is het bestand niet compleet.";
inline constexpr std::string_view kDownloadsStopButton = "Stoppen en sluiten";
inline constexpr std::string_view kDownloadsKeepButton = "Openhouden";

// Bridge between page and native side: messages beyond this size are refused.
inline constexpr std::size_t kMaxBridgeMessageBytes = 1u << 20;
// How long after the user's key press or click a document other than the
// application's may call the bridge (as long as browsers let a page open a
// window after a click).
inline constexpr unsigned kUserActivationMilliseconds = 5000;
// How many documents' used activations the bridge remembers; an older one
// might use its last activation once more.
inline constexpr std::size_t kTrackedCallingDocuments = 64;

}  // namespace korvalinde
