// The device services, outside any task: routes between terminals, switches
// and their relays, meta-routing sessions and network devices. Each acts on
// the device's state at once (src/devices/deviceState.h), so that a later
// call, a task or a trigger sees what it changed; each does nothing when the
// status already holds an error.
#pragma once

#include <cstdint>

#include <qzpal/tVector.h>
#include <qzvyx/qzvyx.h>

namespace nQZMSAI100 {

// --- Terminal routing ---
//
// Terminals are "/device/terminal", resolved as the hardware configuration
// resolves them (kErrorDeviceNotFound, kErrorTerminalNotFound). A route makes
// the destination carry the source's signal (modifySignal 1: inverted; any
// other value: as it is) and holds the destination as a task's exported
// signal does: another source into it, or a terminal a task's signal holds,
// is kErrorTerminalAlreadyRouted. Connecting a route that exists already is
// no change. The device of the destination owns the route: its reset ends it.
QZVYXFU_API void MAPIVyrConnectTerminals(tWideString& source, tWideString& destination, uint32_t modifySignal,
                                         tStatus2& status);
// kErrorRouteNotFound when no route connects the two.
QZVYXFU_API void MAPIVyrDisconnectTerminals(tWideString& source, tWideString& destination, tStatus2& status);
// Ends every route into the terminal and leaves it high-impedance until a
// route drives it again.
QZVYXFU_API void MAPIVyrTristateOutputTerminal(tWideString& terminal, tStatus2& status);

// --- Switches ---
//
// A switch (Category = Switch) joins its rows (Switch.Rows) to its columns
// (Switch.Columns) through one relay per pair (Switch.Relays, row-major).
// Channels are "device/channel", relays "device/relay", lists comma-separated
// with ranges ("Switch1/k0:3"); a connection list holds connections separated
// by ',' ';' or '&', each a path "Switch1/ch0->Switch1/com0" whose
// neighbouring channels are a row and a column. A connection closes the
// relays of its path. Errors: kErrorNotASwitch, kErrorPhysicalChannelNotFound,
// kErrorRelayNotFound, kErrorInvalidListSyntax, kErrorNoSwitchPath (two
// neighbours without a relay between them), kErrorSwitchChannelsConnected (the
// relay is closed already), kErrorSwitchChannelInUse (a channel of the path
// takes part in another connection), kErrorSwitchChannelsNotConnected (a
// disconnect of relays that are open). A list is checked whole before
// anything changes. A relay that moves makes the device settle for its
// settling time (Switch.SettlingTime); waitForSettling other than 0 waits
// that out before the call returns.
QZVYXFU_API void MAPISwitchSetTopologyAndReset(const tWideString& devices, const tWideString& topology,
                                               tStatus2& status);
QZVYXFU_API void MAPISwitchConnect(const tWideString& channel1, const tWideString& channel2, uint32_t waitForSettling,
                                   tStatus2& status);
QZVYXFU_API void MAPISwitchDisconnect(const tWideString& channel1, const tWideString& channel2,
                                      uint32_t waitForSettling, tStatus2& status);
QZVYXFU_API void MAPISwitchConnectMultiple(const tWideString& connections, uint32_t waitForSettling,
                                           tStatus2& status);
QZVYXFU_API void MAPISwitchDisconnectMultiple(const tWideString& connections, uint32_t waitForSettling,
                                              tStatus2& status);
// The path between two channels ("Switch1/ch0->Switch1/com0") and its status
// (below); kErrorNoSwitchPath when there is none.
QZVYXFU_API void MAPISwitchFindPath(const tWideString& channel1, const tWideString& channel2, tWideString& path,
                                    int32_t& pathStatus, tStatus2& status);
QZVYXFU_API void MAPISwitchOpenRelays(const tWideString& relays, uint32_t waitForSettling, tStatus2& status);
QZVYXFU_API void MAPISwitchCloseRelays(const tWideString& relays, uint32_t waitForSettling, tStatus2& status);
QZVYXFU_API void MAPISwitchWaitForSettling(const tWideString& devices, tStatus2& status);
QZVYXFU_API void MAPISwitchGetSingleRelayPosition(const tWideString& relay, int32_t& position, tStatus2& status);
QZVYXFU_API void MAPISwitchGetSingleRelayCount(const tWideString& relay, uint32_t& count, tStatus2& status);
QZVYXFU_API void MAPISwitchGetMultipleRelayPositions(const tWideString& relays, nQZPAL100::tVector<int32_t>& positions,
                                                     tStatus2& status);
QZVYXFU_API void MAPISwitchGetMultipleRelayCounts(const tWideString& relays, nQZPAL100::tVector<uint32_t>& counts,
                                                  tStatus2& status);
QZVYXFU_API void MAPISwitchDisconnectAll(const tWideString& device, uint32_t waitForSettling, tStatus2& status);

// Relay positions, and the path statuses of MAPISwitchFindPath.
inline constexpr int32_t kRelayOpen = 10437;
inline constexpr int32_t kRelayClosed = 10438;
inline constexpr int32_t kPathAvailable = 10440;      // its relays are open and its channels free
inline constexpr int32_t kPathExists = 10441;         // it is connected
inline constexpr int32_t kPathChannelInUse = 10442;   // a channel takes part in another connection

// --- Meta-routing sessions ---
//
// A session, by an identifier that is never 0 and never reused, holds a
// route to be made: its attributes below. Committing (kMetaRoutingCommit
// set to 1) connects the route as MAPIVyrConnectTerminals does; 0 ends it
// again as MAPIVyrDisconnectTerminals does. The route outlives the session.
// Errors: kErrorMetaRoutingSessionInvalid (an identifier of no open session),
// kErrorAttributeNotSupported (another attribute), kErrorAttributeClassMismatch
// (an attribute of the other value type), kErrorValueNotSupported (a commit
// other than 0 or 1).
inline constexpr uint32_t kMetaRoutingSource = 0x3101;       // string
inline constexpr uint32_t kMetaRoutingDestination = 0x3102;  // string
inline constexpr uint32_t kMetaRoutingInvert = 0x3103;       // u32, the modifySignal of the route
inline constexpr uint32_t kMetaRoutingCommit = 0x3104;       // u32, 1 while the route is made

QZVYXFU_API void MAPIVyrmetaRoutingOpen(uint32_t* session, tStatus2& status);
QZVYXFU_API void MAPIVyrmetaRoutingGetU32Attribute(uint32_t session, uint32_t attribute, uint32_t* value,
                                                   tStatus2& status);
QZVYXFU_API void MAPIVyrmetaRoutingSetU32Attribute(uint32_t session, uint32_t attribute, uint32_t value,
                                                   tStatus2& status);
QZVYXFU_API void MAPIVyrmetaRoutingGetStringAttribute(uint32_t session, uint32_t attribute, tWideString& value,
                                                      tStatus2& status);
QZVYXFU_API void MAPIVyrmetaRoutingSetStringAttribute(uint32_t session, uint32_t attribute, tWideString& value,
                                                      tStatus2& status);
QZVYXFU_API void MAPIVyrmetaRoutingClose(uint32_t session, tStatus2& status);

// --- Network devices ---
//
// An add puts a device into the hardware configuration under `name`, or
// "NetDev<n>" (the first n from 1 that no device has) when it is empty, and
// gives the name in `nameOut`; the device answers its host name and address.
// An address given as four decimal numbers is the device's address and its
// host name; a host name gets an address of its own. Errors:
// kErrorNetworkDeviceUnreachable, kErrorDeviceNameInUse; a refused add
// changes nothing. A reservation stays until it is released or taken over:
// a second reserve without override is kErrorNetworkDeviceReserved.
// Reserving, releasing and deleting take a network device
// (kErrorNotANetworkDevice for another).
QZVYXFU_API void MAPIAddNetworkDevice(const tWideString& address, uint32_t attemptReservation,
                                      const tWideString& name, double timeout, tWideString& nameOut,
                                      tStatus2& status);
QZVYXFU_API void MAPIDeleteNetworkDevice(const tWideString& name, tStatus2& status);
QZVYXFU_API void MAPIReserveNetworkDevice(const tWideString& name, uint32_t overrideReservation, tStatus2& status);
QZVYXFU_API void MAPIUnreserveNetworkDevice(const tWideString& name, tStatus2& status);

}  // namespace nQZMSAI100
