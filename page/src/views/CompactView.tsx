import type { ClientId } from "../commands";
import { Button } from "../controls/Button";
import { Confirmation } from "../controls/Confirmation";
import { Icon, Mark } from "../controls/Icon";
import { Notice, TaskNotice } from "../controls/Notice";
import { ProgressBar } from "../controls/ProgressBar";
import { Summary } from "../controls/Summary";
import { codexRunsCaveat, failedSignInOf } from "../state/accounts";
import { namesakeCaveatOf, nextStep, type Client, type Clients } from "../state/clients";
import type { Task } from "../state/task";

interface Props {
  clients: Clients;
  client: Client;
  /** The work on the sign-ins, which are Codex's. */
  signIn: Task;
  onPick: (id: ClientId) => void;
  onConnect: () => void;
  onExpand: () => void;
}

export function CompactView({ clients, client, signIn, onPick, onConnect, onExpand }: Props) {
  const { task, status, blocked, question } = client;
  const ofCodex = client.id === "codex";
  // Codex opened now would keep its own sign-in, and a gateway connected now would be written over.
  const waits = ofCodex && signIn.busy !== undefined;
  const blockedFor = (action: () => unknown) =>
    blocked || (waits && (action === client.launch || action === onConnect));
  const problem = status.failure ?? status.value?.configError ?? status.value?.notice;
  const { label, action, hint, others = [] } = offerFor(client, onConnect);

  function lastLine() {
    if (task.busy) return <ProgressBar {...task.busy} />;
    if (question) return <Confirmation {...question} onClose={client.dropQuestion} />;
    if (signIn.busy && ofCodex) {
      // Of the buttons held back, those in sight; a running Codex is to be stopped first whatever the sign-in does.
      const shown = [action, ...others.map((other) => other.action)];
      const held = [
        shown.includes(onConnect) && "连接网关",
        !client.running && shown.includes(client.launch) && "打开 Codex",
      ];
      const waits = held.filter(Boolean).join("或");
      const until = waits && `${client.running ? "登录" : ""}完成后才能${waits}。`;
      const caveat = `${client.running ? codexRunsCaveat : ""}${until}`;
      return <ProgressBar percent={signIn.busy.percent} detail={`${signIn.busy.detail}${caveat}`} />;
    }
    if (client.waitsFor) return <p class="hint">{client.waitsFor}</p>;
    if (task.outcome) return <TaskNotice task={task} onExpand={onExpand} />;
    const failedSignIn = ofCodex && failedSignInOf(signIn);
    if (failedSignIn) return <TaskNotice task={failedSignIn} onExpand={onExpand} />;
    return problem ? <Notice failed message={problem} onExpand={onExpand} /> : <p class="hint">{hint}</p>;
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
          {others.map((other) => (
            <Button key={other.label} look="quiet" blocked={blockedFor(other.action)} onClick={other.action}>
              {other.label}
            </Button>
          ))}
          <Button
            look={nextStep(client) === "stop" ? "plain" : "primary"}
            blocked={blockedFor(action)}
            onClick={action}
          >
            {label}
          </Button>
        </header>
        {lastLine()}
      </section>
    </main>
  );
}

interface Choice {
  label: string;
  action: () => unknown;
}

function offerFor(client: Client, onConnect: () => void): Choice & { hint: string; others?: Choice[] } {
  const { configured, model } = client.status.value ?? {};
  const ready = configured
    ? `网关配置已写入${model ? `（${model}）` : ""}，地址和 Key 未经验证。`
    : "Codex 已有官方登录。";
  // 停止 may end a namesake alone.
  const caveat = namesakeCaveatOf(client);
  const detect = { label: "重新检测", action: client.detect };
  const connect = { label: "连接网关", action: onConnect };
  const launch = { label: `打开 ${client.name}`, action: client.launch };
  const stop = { label: "停止", action: client.stop };
  switch (nextStep(client)) {
    case undefined:
      return { ...detect, hint: client.about };
    case "install":
      return client.installer
        ? { label: "一键安装", action: client.install, hint: "下载并安装最新版本。" }
        : { ...detect, hint: `请从 ${client.name} 官网下载安装，然后重新检测。` };
    case "connect":
      // Codex may well work with a login or a key of the user's own.
      return {
        ...connect,
        hint: caveat ?? "会暂时展开窗口，以便确认将要做的修改。",
        others: [...(client.running ? [stop] : []), ...(client.id === "codex" ? [launch] : [])],
      };
    case "launch":
      return { ...launch, hint: caveat ?? ready, others: client.running ? [stop] : configured ? [] : [connect] };
    case "stop":
      return { ...stop, hint: ready };
  }
}
