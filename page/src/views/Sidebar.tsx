import type { ComponentChildren } from "preact";
import type { ClientId } from "../commands";
import { Icon, Mark } from "../controls/Icon";
import { Summary } from "../controls/Summary";
import type { Clients } from "../state/clients";

export type Place = ClientId | "accounts" | "proxy";

export function Sidebar({ clients, place, onGo }: { clients: Clients; place: Place; onGo: (place: Place) => void }) {
  const link = (target: Place, content: ComponentChildren) => (
    <button key={target} aria-current={target === place} onClick={() => onGo(target)}>
      {content}
    </button>
  );

  return (
    <nav class="sidebar">
      <h2>客户端</h2>
      {Object.values(clients).map((client) =>
        link(
          client.id,
          <>
            <Mark glyph={client.id} />
            <span>
              <b>{client.name}</b>
              <Summary client={client} />
            </span>
          </>,
        ),
      )}
      <h2>Codex 设置</h2>
      {link("accounts", [<Icon glyph="accounts" />, "官方账号"])}
      {link("proxy", [<Icon glyph="proxy" />, "网络代理"])}
    </nav>
  );
}
