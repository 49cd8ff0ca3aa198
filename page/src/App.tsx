import { useState } from "preact/hooks";
import type { WindowAction } from "./commands";
import { Notice } from "./controls/Notice";
import { TitleBar } from "./frame/TitleBar";
import { UpdateBanner } from "./frame/UpdateBanner";
import { useAccounts } from "./state/accounts";
import { useClients } from "./state/clients";
import { useWindow } from "./state/window";
import { AccountsView } from "./views/AccountsView";
import { ClientView } from "./views/ClientView";
import { CompactView } from "./views/CompactView";
import { ConnectView } from "./views/ConnectView";
import { ProxyView } from "./views/ProxyView";
import { Sidebar, type Place } from "./views/Sidebar";

export function App() {
  const [place, setPlace] = useState<Place>("codex");
  const [connecting, setConnecting] = useState(false);
  const frame = useWindow(connecting);
  const clients = useClients();
  const accounts = useAccounts(clients.codex);
  const client = clients[place === "accounts" || place === "proxy" ? "codex" : place];

  function go(target: Place) {
    setPlace(target);
    setConnecting(false);
  }

  function connect() {
    client.task.dismiss();
    setPlace(client.id);
    setConnecting(true);
  }

  function onWindowAction(action: WindowAction) {
    if (action !== "compact" && action !== "regular") return void frame.act(action);
    setConnecting(false);
    frame.choose(action);
  }

  function view() {
    if (place === "accounts") return <AccountsView accounts={accounts} codex={client} />;
    if (place === "proxy") return <ProxyView />;
    if (connecting && client.status.value)
      return <ConnectView client={client} status={client.status.value} onClose={() => setConnecting(false)} />;
    return <ClientView key={client.id} client={client} onConnect={connect} />;
  }

  return (
    <>
      <TitleBar size={frame.size} onAction={onWindowAction} />
      {frame.failure && (
        <aside class="banner">
          <Notice failed message={frame.failure} onDismiss={frame.dismiss} />
        </aside>
      )}
      <UpdateBanner />
      {frame.size === "compact" ? (
        <CompactView clients={clients} client={client} onPick={go} onConnect={connect} />
      ) : (
        <div class="regular-view">
          <Sidebar clients={clients} place={place} onGo={go} />
          {view()}
        </div>
      )}
    </>
  );
}
