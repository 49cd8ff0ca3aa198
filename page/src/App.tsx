import { useState } from "preact/hooks";
import type { ClientId, WindowAction } from "./commands";
import { Confirmation } from "./controls/Confirmation";
import { Notice } from "./controls/Notice";
import { TitleBar } from "./frame/TitleBar";
import { UpdateBanner } from "./frame/UpdateBanner";
import { useAccounts } from "./state/accounts";
import { longWorkOf, useClients, workOf } from "./state/clients";
import { useClosing } from "./state/closing";
import { useUpdate } from "./state/update";
import { useWindow } from "./state/window";
import { AccountsView } from "./views/AccountsView";
import { ClientView } from "./views/ClientView";
import { CompactView } from "./views/CompactView";
import { ConnectView } from "./views/ConnectView";
import { ProxyView } from "./views/ProxyView";
import { Sidebar, type Place } from "./views/Sidebar";

export function App() {
  const [place, setPlace] = useState<Place>("codex");
  const [connecting, setConnecting] = useState<ClientId>();
  const frame = useWindow(connecting !== undefined);
  const updating = useUpdate();
  const clients = useClients(updating.update?.stage === "installing");
  const accounts = useAccounts(clients.codex);
  const client = clients[place === "accounts" || place === "proxy" ? "codex" : place];
  const updateWork = updating.update?.stage === "installing" ? "正在更新澄屿Ai-Helmwise" : undefined;
  const signIn = accounts.adding && "正在添加官方账号";
  const longWork = updateWork ?? [signIn, ...Object.values(clients).map(longWorkOf)].find(Boolean);
  const closing = useClosing(longWork, () => frame.act("close"));
  // The update ends the program at once, so it waits for all other work.
  const busyClient = Object.values(clients).find(({ task }) => task.busy);
  const updateWaitsFor = busyClient ? workOf(busyClient) : accounts.task.busy && "正在处理官方账号";

  function go(target: Place) {
    client.dropQuestion();
    setPlace(target);
    setConnecting(undefined);
  }

  function connect() {
    client.task.dismiss();
    setPlace(client.id);
    setConnecting(client.id);
  }

  // By the time a write ends, the user may be connecting another client.
  const endConnecting = () => setConnecting((id) => (id === client.id ? undefined : id));

  function onWindowAction(action: WindowAction) {
    if (action === "close") return void closing.request();
    if (action !== "compact" && action !== "regular") return void frame.act(action);
    setConnecting(undefined);
    frame.choose(action);
  }

  function view() {
    if (place === "accounts") return <AccountsView accounts={accounts} codex={client} />;
    if (place === "proxy") return <ProxyView />;
    if (connecting && client.status.value)
      return (
        <ConnectView client={client} status={client.status.value} desktop={clients.claude} onClose={endConnecting} />
      );
    const codexSignIn = client.id === "codex" ? accounts.task : undefined;
    return <ClientView key={client.id} client={client} signIn={codexSignIn} onConnect={connect} />;
  }

  return (
    <>
      <TitleBar size={frame.size} onAction={onWindowAction} />
      {frame.failure && (
        <aside class="banner">
          <Notice failed message={frame.failure} onDismiss={frame.dismiss} />
        </aside>
      )}
      {closing.question ? (
        <Confirmation {...closing.question} />
      ) : (
        <UpdateBanner
          {...updating}
          waitsFor={updateWaitsFor}
          onExpand={frame.size === "compact" ? () => onWindowAction("regular") : undefined}
        />
      )}
      {frame.size === "compact" ? (
        <CompactView
          clients={clients}
          client={client}
          signIn={accounts.task}
          onPick={go}
          onConnect={connect}
          onExpand={() => onWindowAction("regular")}
        />
      ) : (
        <div class="regular-view">
          <Sidebar clients={clients} place={place} onGo={go} />
          {view()}
        </div>
      )}
    </>
  );
}
