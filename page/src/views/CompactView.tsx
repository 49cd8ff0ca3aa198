import type { ClientId } from "../commands";
import { Button } from "../controls/Button";
import { Icon, Mark } from "../controls/Icon";
import { Notice, TaskNotice } from "../controls/Notice";
import { ProgressBar } from "../controls/ProgressBar";
import { Summary } from "../controls/Summary";
import { nextStep, type Client, type Clients } from "../state/clients";

interface Props {
  clients: Clients;
  client: Client;
  onPick: (id: ClientId) => void;
  onConnect: () => void;
}

export function CompactView({ clients, client, onPick, onConnect }: Props) {
  const { task, status } = client;
  const problem = status.failure ?? status.value?.configError;
  const { label, action, hint } = offerFor(client, onConnect);

  function lastLine() {
    if (task.busy) return <ProgressBar {...task.busy} />;
    if (task.outcome) return <TaskNotice task={task} />;
    return problem ? <Notice failed message={problem} /> : <p class="hint">{hint}</p>;
  }

  return (
    <main class="compact-view">
      <nav>
        {Object.values(clients).map(({ id, name }) => (
          <button key={id} aria-current={id === client.id} onClick={() => onPick(id)}>
            <Icon glyph={id} />
            {name}
          </button>
        ))}
      </nav>
      <section class="card">
        <header>
          <Mark glyph={client.id} />
          <div>
            <h1>{client.name}</h1>
            <Summary client={client} />
          </div>
          <Button look={nextStep(client) === "stop" ? "plain" : "primary"} blocked={task.busy} onClick={action}>
            {label}
          </Button>
        </header>
        {lastLine()}
      </section>
    </main>
  );
}

function offerFor(client: Client, onConnect: () => void) {
  const { model } = client.status.value ?? {};
  const connected = model ? `经由网关使用 ${model}` : "模型请求经由网关发送。";
  const detect = { label: "重新检测", action: client.detect };
  switch (nextStep(client)) {
    case undefined:
      return { ...detect, hint: client.about };
    case "install":
      return client.installer
        ? { label: "一键安装", action: client.install, hint: "下载并安装最新版本。" }
        : { ...detect, hint: `请从 ${client.name} 官网下载安装，然后重新检测。` };
    case "connect":
      return { label: "连接网关", action: onConnect, hint: "会暂时展开窗口，以便确认将要做的修改。" };
    case "launch":
      return { label: `打开 ${client.name}`, action: client.launch, hint: connected };
    case "stop":
      return { label: "停止", action: client.stop, hint: connected };
  }
}
