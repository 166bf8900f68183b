// Tells the real-time protection service that the user's trusted list (sl.db) changed, so that it
// reads the list again: router command 17 from the viewer's endpoint "ZynRidad" to the service's
// "RPScanner_Host". The viewer's one router client is made on the first notice and lives until
// the process ends.
#pragma once

// The viewer's endpoint on the router pipe.
extern const char kViewerEndpointName[];

// Sends the notice and waits up to 100 ms for the service's answer, which comes once the service
// has read the list again; a notice that does not reach the service is not reported. Without a
// router client "RegisterComponent fail" goes to the debugger output. Callable from any thread.
void NotifyServiceTrustListChanged();
